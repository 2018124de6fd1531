#include <kav/platform/iw/IWSessionHook.h>

#include <algorithm>

namespace kav {

void TIWSessionHooks::Add(TComponent* owner, TIWSessionHook hook) {
  if (!owner) throw EInvalidOperation("A session hook needs an owner");
  Remove(owner);
  owner->FreeNotification(this);
  FHooks.push_back({owner, std::move(hook)});
}

void TIWSessionHooks::Remove(TComponent* owner) {
  std::erase_if(FHooks, [owner](const THook& h) { return h.Owner == owner; });
}

TIWSessionVerdict TIWSessionHooks::Run(TIWApplication& app) {
  // A hook may add, replace or remove hooks: each owner's runs only while it is still there.
  std::vector<TComponent*> owners;
  for (const THook& h : FHooks) owners.push_back(h.Owner);
  for (TComponent* owner : owners) {
    auto it = std::find_if(FHooks.begin(), FHooks.end(),
                           [owner](const THook& h) { return h.Owner == owner; });
    if (it == FHooks.end() || !it->Run) continue;
    TIWSessionHook run = it->Run;
    TIWSessionVerdict verdict = run(app);
    if (verdict.Kind != TIWSessionVerdict::vkGoOn) return verdict;
  }
  return TIWSessionVerdict::GoOn();
}

void TIWSessionHooks::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) Remove(component);
}

}  // namespace kav
