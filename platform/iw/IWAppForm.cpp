#include "IWAppForm.h"

#include <atomic>

#include "IWApplication.h"
#include "IWContainerLayout.h"
#include "TypInfo.h"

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

void TIWAppForm::SetLayoutMgr(TIWContainerLayout* layout) {
  if (FLayoutMgr == layout) return;
  if (FLayoutMgr) FLayoutMgr->RemoveFreeNotification(this);
  FLayoutMgr = layout;
  if (FLayoutMgr) FLayoutMgr->FreeNotification(this);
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
  if (operation == opRemove && component == FLayoutMgr) FLayoutMgr = nullptr;
}

void TIWAppForm::Created() {
  FOnCreate(this);
}
