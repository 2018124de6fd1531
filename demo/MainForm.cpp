#include "MainForm.h"

#include "ControlsForm.h"
#include "DataForm.h"
#include "DemoControls.h"
#include "DetailForm.h"
#include "PatchForm.h"

namespace kav {

TMainForm::TMainForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("MainForm");
  SetTitle("Demo");
  rgHeader = MakeHeader(this, "Demo application");
  lbTitle = As<TIWLabel>(FindComponent("lbTitle"));
  lbName = MakeLabel(this, "lbName", "Your name:", 16, 52);
  edName = MakeControl<TIWEdit>(this, "edName", 100, 48, 160, 22);
  lbName->SetFocusControl(edName);
  SetActiveControl(edName);
  btHello = MakeButton(this, "btHello", "Say hello", 272, 48);
  btHello->SetDefault(true);
  btHello->OnClick().Set([this](TObject* s) { btHelloClick(s); }, "btHelloClick");
  lbGreeting = MakeLabel(this, "lbGreeting", "Nobody greeted yet.", 16, 88);
  btDelete = MakeButton(this, "btDelete", "Delete greeting", 16, 120);
  btDelete->OnClick().Set([this](TObject* s) { btDeleteClick(s); }, "btDeleteClick");
  btDelete->ScriptEvents()->HookEvent(
      "OnClick", "return confirm(\"Are you sure you want to delete the greeting?\");");
  btDetails = MakeButton(this, "btDetails", "Details ...", 144, 120);
  btDetails->OnClick().Set([this](TObject* s) { btDetailsClick(s); }, "btDetailsClick");
  btFail = MakeButton(this, "btFail", "Fail", 248, 120);
  btFail->OnClick().Set([this](TObject* s) { btFailClick(s); }, "btFailClick");
  btControls = MakeButton(this, "btControls", "Controls ...", 16, 160);
  btControls->OnClick().Set([this](TObject* s) { btControlsClick(s); }, "btControlsClick");
  btData = MakeButton(this, "btData", "Data-aware ...", 304, 120);
  btData->OnClick().Set([this](TObject* s) { btDataClick(s); }, "btDataClick");
  btPatches = MakeButton(this, "btPatches", "Partial updates ...", 144, 160);
  btPatches->OnClick().Set([this](TObject* s) { btPatchesClick(s); }, "btPatchesClick");
  btBack = MakeButton(this, "btBack", "Back", 16, 200);
  btBack->OnClick().Set([this](TObject* s) { btBackClick(s); }, "btBackClick");
}

void TMainForm::btBackClick(TObject*) {
  Release();
}

void TMainForm::btHelloClick(TObject*) {
  // A greeting needs a name: an empty one would greet nobody.
  const String& name = edName->Text();
  lbGreeting->SetCaption(name.empty() ? String("Type a name to be greeted.")
                                      : "Hello, " + name + "!");
}

void TMainForm::btDeleteClick(TObject*) {
  lbGreeting->SetCaption("Greeting deleted.");
}

void TMainForm::btDetailsClick(TObject*) {
  auto* details = TIWAppForm::Create<TDetailForm>();
  details->lbWho->SetCaption("Name given: " + edName->Text());
  details->Show();
}

void TMainForm::btDataClick(TObject*) {
  TIWAppForm::Create<TDataForm>()->Show();
}

void TMainForm::btControlsClick(TObject*) {
  TIWAppForm::Create<TControlsForm>()->Show();
}

void TMainForm::btFailClick(TObject*) {
  throw Exception("The <b>Fail</b> button failed & said so");
}

void TMainForm::btPatchesClick(TObject*) {
  TIWAppForm::Create<TPatchForm>()->Show();
}

}  // namespace kav
