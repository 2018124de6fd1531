#include <kav/platform/iw/IWAppForm.h>

#include <algorithm>
#include <atomic>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWContainerLayout.h>
#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

namespace {
std::atomic<const TClassInfo*> gMainFormClass{nullptr};

TIWApplication* CurrentApplication() {
  TIWApplication* app = WebApplication();
  if (!app) throw EInvalidOperation("A web form needs a web application to live in");
  return app;
}
}  // namespace

TIWAppForm::TIWAppForm(TComponent* owner)
    : TComponent(owner),
      FApplication(CurrentApplication()),
      FSerial(FApplication->NextFormSerial()) {
  FApplication->AddForm(this);
}

TIWAppForm::~TIWAppForm() {
  FApplication->RemoveForm(this);
}

TIWAppForm* TIWAppForm::Create(const TClassInfo* formClass) {
  if (!formClass || !formClass->CreateComponent || !formClass->InheritsFrom(StaticClass()))
    throw EInvalidOperation("Not a web form class: " +
                            (formClass ? formClass->Name() : String("(none)")));
  auto* form = static_cast<TIWAppForm*>(formClass->CreateComponent(nullptr));
  try {
    form->Created();
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}

void TIWAppForm::SetAsMainForm(const TClassInfo* formClass) {
  gMainFormClass = formClass;
}

const TClassInfo* TIWAppForm::MainFormClass() {
  return gMainFormClass;
}

void TIWAppForm::SetActiveControl(TIWControl* control) {
  if (FActiveControl == control) return;
  if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
  FActiveControl = control;
  if (FActiveControl) FActiveControl->FreeNotification(this);
}

void TIWAppForm::SetLayoutMgr(TIWContainerLayout* layout) {
  if (FLayoutMgr == layout) return;
  if (FLayoutMgr) FLayoutMgr->RemoveFreeNotification(this);
  FLayoutMgr = layout;
  if (FLayoutMgr) FLayoutMgr->FreeNotification(this);
}

void TIWAppForm::AddRequestHook(TComponent* owner, std::function<void(TIWAppForm&)> hook) {
  if (!owner) throw EInvalidOperation("A request hook needs an owner");
  RemoveRequestHook(owner);
  owner->FreeNotification(this);
  FRequestHooks.push_back({owner, std::move(hook)});
}

void TIWAppForm::RemoveRequestHook(TComponent* owner) {
  std::erase_if(FRequestHooks, [owner](const TRequestHook& h) { return h.Owner == owner; });
}

void TIWAppForm::RunRequestHooks() {
  // A hook may remove or replace hooks, its own included: each owner's hook runs only while it
  // is still there, from a copy.
  std::vector<TComponent*> owners;
  for (const TRequestHook& h : FRequestHooks) owners.push_back(h.Owner);
  for (TComponent* owner : owners) {
    auto it = std::find_if(FRequestHooks.begin(), FRequestHooks.end(),
                           [owner](const TRequestHook& h) { return h.Owner == owner; });
    if (it == FRequestHooks.end()) continue;
    std::function<void(TIWAppForm&)> run = it->Run;
    if (run) run(*this);
  }
}

void TIWAppForm::LoadDefinition(std::string_view resourceName) {
  ReadComponentResource(this, resourceName);
}

TComponent* TIWAppForm::RequireComponent(std::string_view name) const {
  TComponent* component = FindComponent(name);
  if (!component)
    throw EComponentError("The definition of " + ClassName() + " has no component " + String(name));
  return component;
}

void TIWAppForm::Show() {
  FReleased = false;
  FApplication->FormShown(this);
}

void TIWAppForm::Release() {
  FReleased = true;
}

void TIWAppForm::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FLayoutMgr) FLayoutMgr = nullptr;
  if (component == FActiveControl) FActiveControl = nullptr;
  RemoveRequestHook(component);
}

void TIWAppForm::Created() {
  FOnCreate(this);
}

}  // namespace kav
