#include <kav/runtime/uIWEditUserForm.h>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavRefusalText.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

TIWEditUserForm::TIWEditUserForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWEDITUSERFORM");
  dsUsers = DefinedComponent<TDataSource>("dsUsers");
  edUserName = DefinedComponent<TIWDBEdit>("edUserName");
  edFullName = DefinedComponent<TIWDBEdit>("edFullName");
  edPassword = DefinedComponent<TIWDBEdit>("edPassword");
  edVerify = DefinedComponent<TIWDBEdit>("edVerify");
  lbAccessCount = DefinedComponent<TIWDBLabel>("lbAccessCount");
  lbCreatedDate = DefinedComponent<TIWDBLabel>("lbCreatedDate");
  lbLastAccess = DefinedComponent<TIWDBLabel>("lbLastAccess");
  cbEnabled = DefinedComponent<TIWDBCheckBox>("cbEnabled");
  lbMessage = DefinedComponent<TIWLabel>("lbMessage");
  cbOK = DefinedComponent<TIWButton>("cbOK");
  btCancel = DefinedComponent<TIWButton>("btCancel");
  AddSecondStepControls();
}

void TIWEditUserForm::AddSecondStepControls() {
  lbSecondStep = new TIWLabel(this);
  lbSecondStep->SetName("lbSecondStep");
  lbSecondStep->SetLeft(12);
  lbSecondStep->SetTop(344);
  lbSecondStep->SetVisible(false);
  btResetSecondStep = new TIWButton(this);
  btResetSecondStep->SetName("btResetSecondStep");
  btResetSecondStep->SetCaption("Reset two-step sign-in");
  btResetSecondStep->SetLeft(236);
  btResetSecondStep->SetTop(340);
  btResetSecondStep->SetHeight(25);
  btResetSecondStep->SetVisible(false);
  btResetSecondStep->OnClick().Set([this](TObject* s) { btResetSecondStepClick(s); },
                                   "btResetSecondStepClick");
}

void TIWEditUserForm::ShowSecondStep(TkavSecurityManager* manager, const String& userName) {
  ReferTo(FSecondStepManager, manager);
  bool enrolled = manager->SecondStep().Enrolled(userName);
  lbSecondStep->SetCaption(enrolled ? "Two-step sign-in: on" : "Two-step sign-in: off");
  lbSecondStep->SetVisible(true);
  btResetSecondStep->SetVisible(enrolled);
}

void TIWEditUserForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecondStepManager) FSecondStepManager = nullptr;
}

// Taken back by Cancel: the row being edited is posted first at OK, then the step removed.
void TIWEditUserForm::btResetSecondStepClick(TObject*) {
  if (!FSecondStepManager) return;
  FResetSecondStep = true;
  lbSecondStep->SetCaption("Two-step sign-in: on, removed when you press OK");
  btResetSecondStep->SetEnabled(false);
}

TDataSet* TIWEditUserForm::UsersTable() const {
  if (!dsUsers->DataSet()) throw EkavSecurityError("This page's users table is gone");
  return dsUsers->DataSet();
}

void TIWEditUserForm::cbOKClick(TObject*) {
  TDataSet* users = UsersTable();
  const String name = users->FieldByName(edUserName->DataField())->AsString();
  // Refused here as the database would refuse it: not every schema does.
  if (ShowFeedback && name.find_first_not_of(" \t") == String::npos)
    throw EDatabaseError("User name is required.");
  String password = edPassword->Text();
  TWipeAtExit wipePassword(password);
  if (password != edVerify->Text()) {
    lbMessage->SetCaption("The two passwords differ; nothing was saved.");
    return;
  }
  if (PasswordTooLong(password)) {
    lbMessage->SetCaption(String(kPasswordTooLongText) + " Nothing was saved.");
    return;
  }
  if (CheckBeforePost) CheckBeforePost();
  if (!password.empty())
    users->FieldByName(edPassword->DataField())
        ->SetAsString(HashPassword(password, static_cast<unsigned long>(PasswordCost)));
  lbMessage->SetCaption("");
  PostExplained(users, ShowFeedback, "user", edUserName->DataField(), name);
  if (FResetSecondStep && FSecondStepManager) FSecondStepManager->ResetSecondStep(name);
  FOnChange(this, name);
  WebApplication()->ActiveForm()->Release();
}

// A table freed under the page has nothing pending to drop; the page goes all the same.
// A page closed without OK or Cancel (by its guard, or with its session) drops its pending row.
void TIWEditUserForm::BeforeDestruction() {
  if (TDataSet* ds = dsUsers->DataSet()) ds->Cancel();
  TIWAppForm::BeforeDestruction();
}

void TIWEditUserForm::btCancelClick(TObject*) {
  if (dsUsers->DataSet()) dsUsers->DataSet()->Cancel();
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWEditUserForm() {
  RegisterClass<TIWEditUserForm>()
      .Handler("cbOKClick", &TIWEditUserForm::cbOKClick)
      .Handler("btCancelClick", &TIWEditUserForm::btCancelClick)
      .Handler("btResetSecondStepClick", &TIWEditUserForm::btResetSecondStepClick)
      .Event("OnChange", &TIWEditUserForm::OnChange);
}

}  // namespace kav
