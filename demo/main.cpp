// Until the web layer exists: a console tour of the component model.
#include <iostream>

#include "ClassBuilder.h"
#include "Rtl.h"

namespace {
class TDemoWatcher : public TComponent {
  KAV_CLASS(TDemoWatcher, TComponent)
  using TComponent::TComponent;
  TComponent* Target = nullptr;
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Target) {
      std::cout << "  " << Name() << " was told that " << c->Name() << " is gone\n";
      Target = nullptr;
    }
  }
};
}  // namespace

int main() {
  RegisterRtl();
  TOwned<TComponent> form(new TComponent(nullptr));
  form->SetName("MainForm");
  auto* watcher = new TDemoWatcher(form.get());
  watcher->SetName("Watcher");
  auto* edit = new TComponent(form.get());
  edit->SetName("edUserName");
  watcher->Target = edit;
  std::cout << form->Name() << " owns " << form->ComponentCount() << " components\n";
  std::cout << "FindComponent(\"EDUSERNAME\") -> " << form->FindComponent("EDUSERNAME")->Name()
            << "\n";
  try {
    (new TComponent(form.get()))->SetName("WATCHER");
  } catch (const EComponentError& e) {
    std::cout << "Naming a second component WATCHER: " << e.Message() << "\n";
  }
  std::cout << "Freeing edUserName:\n";
  edit->Free();
  std::cout << "TDemoWatcher publishes Tag: " << std::boolalpha
            << TDemoWatcher::StaticClass()->PublishesProperty("tag") << "\n";
  return 0;
}
