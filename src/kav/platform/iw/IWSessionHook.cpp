#include <kav/platform/iw/IWSessionHook.h>

#include <algorithm>

#include <kav/platform/iw/IWApplication.h>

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
  // With an end asked for, every hook runs, so that each lets go of what it holds.
  const bool ending = !app.EndRequested().empty();
  TIWSessionVerdict first = TIWSessionVerdict::GoOn();
  std::vector<TComponent*> owners;
  for (const THook& h : FHooks) owners.push_back(h.Owner);
  for (TComponent* owner : owners) {
    auto it = std::find_if(FHooks.begin(), FHooks.end(),
                           [owner](const THook& h) { return h.Owner == owner; });
    if (it == FHooks.end() || !it->Run) continue;
    TIWSessionHook run = it->Run;
    TIWSessionVerdict verdict = run(app);
    if (verdict.Kind == TIWSessionVerdict::vkGoOn) continue;
    if (!ending) return verdict;
    if (first.Kind == TIWSessionVerdict::vkGoOn) first = verdict;
  }
  return first;
}

void TIWSessionHooks::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) Remove(component);
}

}  // namespace kav
