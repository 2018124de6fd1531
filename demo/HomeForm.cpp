#include "HomeForm.h"

#include "DemoControls.h"
#include "DemoSecurity.h"
#include "IWApplication.h"
#include "MainForm.h"

THomeForm::THomeForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("HomeForm");
  SetTitle("Demo application");
  Security = OpenSessionSecurity(this);
  Security->SetName("Security");
  SecurityDlg = new TkavIWSecurityDlg(this);
  SecurityDlg->SetName("SecurityDlg");
  SecurityDlg->SetSecurityManager(Manager());
  PasswordDlg = new TkavIWChangePasswordDlg(this);
  PasswordDlg->SetName("PasswordDlg");
  PasswordDlg->SetSecurityManager(Manager());
  MakeHeader(this, "Demo application");
  lbWelcome = MakeLabel(this, "lbWelcome", "", 16, 48);
  btSecurity = MakeButton(this, "btSecurity", "Security settings", 16, 80);
  btSecurity->OnClick().Set([this](TObject* s) { btSecurityClick(s); }, "btSecurityClick");
  btSamples = MakeButton(this, "btSamples", "Control samples", 16, 112);
  btSamples->OnClick().Set([this](TObject* s) { btSamplesClick(s); }, "btSamplesClick");
  btChangePassword = MakeButton(this, "btChangePassword", "Change password", 16, 208);
  btChangePassword->OnClick().Set([this](TObject* s) { btChangePasswordClick(s); },
                                  "btChangePasswordClick");
  btSignOut = MakeButton(this, "btSignOut", "Sign out", 16, 240);
  btSignOut->OnClick().Set([this](TObject* s) { btSignOutClick(s); }, "btSignOutClick");
  OnRender().Set([this](TObject* s) { HomeFormRender(s); }, "HomeFormRender");
}

void THomeForm::HomeFormRender(TObject*) {
  lbWelcome->SetCaption("Signed in as " + Manager()->SignedInUser());
  btSecurity->SetVisible(Manager()->HasPermission(kSecurityAdminPermission));
}

void THomeForm::RequirePermission(const char* permission) {
  if (!Manager()->HasPermission(permission))
    throw EkavSecurityError(String("You do not hold the permission \"") + permission + "\"");
}

void THomeForm::btSecurityClick(TObject*) {
  RequirePermission(kSecurityAdminPermission);
  SecurityDlg->Execute();
}

void THomeForm::btSamplesClick(TObject*) { TIWAppForm::Create<TMainForm>()->Show(); }

void THomeForm::btChangePasswordClick(TObject*) { PasswordDlg->Execute(); }

void THomeForm::btSignOutClick(TObject*) {
  Manager()->SignOut();
  WebApplication()->Terminate();
}
