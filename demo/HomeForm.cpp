#include "HomeForm.h"

#include <kav/platform/iw/IWApplication.h>
#include "DemoControls.h"
#include "DemoSecurity.h"
#include "MainForm.h"

namespace kav {

THomeForm::THomeForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("HomeForm");
  SetTitle("Demo application");
  Security = OpenSessionSecurity(this);
  SecurityDlg = new TkavIWSecurityDlg(this);
  SecurityDlg->SetName("SecurityDlg");
  SecurityDlg->SetSecurityManager(Manager());
  SecurityDlg->SetRequiredPermission(kSecurityAdminPermission);
  // Nobody may remove or revoke the last route to administering security.
  SecurityDlg->ProtectedPermissions()->Add(kSecurityAdminPermission);
  PasswordDlg = new TkavIWChangePasswordDlg(this);
  PasswordDlg->SetName("PasswordDlg");
  PasswordDlg->SetSecurityManager(Manager());
  HomePolicy = new TkavFormPolicy(this);
  HomePolicy->SetName("HomePolicy");
  HomePolicy->SetSecurityManager(Manager());
  PolicyDlg = new TkavIWFormPolicyDlg(this);
  PolicyDlg->SetName("PolicyDlg");
  PolicyDlg->SetFormPolicy(HomePolicy);
  PolicyDlg->SetRequiredPermission(kPolicyAdminPermission);
  AuditDlg = new TkavIWAuditDlg(this);
  AuditDlg->SetName("AuditDlg");
  AuditDlg->SetSecurityManager(Manager());
  AuditDlg->SetRequiredPermission(kSecurityAdminPermission);
  TIWRegion* header = MakeHeader(this, "Demo application");
  lbWelcome = MakeLabel(this, "lbWelcome", "", 16, 48);
  btSecurity = MakeButton(this, "btSecurity", "Security settings", 16, 80);
  btSecurity->OnClick().Set([this](TObject* s) { btSecurityClick(s); }, "btSecurityClick");
  btSamples = MakeButton(this, "btSamples", "Control samples", 16, 112);
  btSamples->OnClick().Set([this](TObject* s) { btSamplesClick(s); }, "btSamplesClick");
  btChangePassword = MakeButton(this, "btChangePassword", "Change password", 16, 208);
  btChangePassword->OnClick().Set([this](TObject* s) { btChangePasswordClick(s); },
                                  "btChangePasswordClick");
  btPolicies = MakeButton(this, "btPolicies", "Form policies", 16, 144);
  btPolicies->OnClick().Set([this](TObject* s) { btPoliciesClick(s); }, "btPoliciesClick");
  btAudit = MakeButton(this, "btAudit", "Audit trail", 16, 176);
  btAudit->OnClick().Set([this](TObject* s) { btAuditClick(s); }, "btAuditClick");
  btSignOut = MakeButton(this, "btSignOut", "Sign out", 16, 240);
  btSignOut->OnClick().Set([this](TObject* s) { btSignOutClick(s); }, "btSignOutClick");
  // The page's header and own buttons are never policy targets.
  for (TComponent* own : std::initializer_list<TComponent*>{header, btSecurity, btPolicies, btAudit,
                                                            btSamples, btChangePassword, btSignOut})
    PolicyDlg->IgnoreList()->Add()->SetComponent(own);
  MakeOrderControls();
  MakeTwoFactorControls();
  OnRender().Set([this](TObject* s) { HomeFormRender(s); }, "HomeFormRender");
}

std::vector<String>& TwoFactorRequiredFor() {
  static std::vector<String> permissions;
  return permissions;
}

void THomeForm::MakeTwoFactorControls() {
  for (const String& permission : TwoFactorRequiredFor())
    Manager()->RequireTwoFactorFor()->Add(permission);
  TwoFactorDlg = new TkavIWTwoFactorDlg(this);
  TwoFactorDlg->SetName("TwoFactorDlg");
  TwoFactorDlg->SetSecurityManager(Manager());
  TwoFactorDlg->SetIssuer("kav demo");
  btTwoFactor = MakeButton(this, "btTwoFactor", "Two-step sign-in", 16, 272);
  btTwoFactor->OnClick().Set([this](TObject* s) { btTwoFactorClick(s); }, "btTwoFactorClick");
  PolicyDlg->IgnoreList()->Add()->SetComponent(btTwoFactor);
}

void THomeForm::ShowSignedIn() {
  Show();
  if (Manager()->EnrolmentDue()) TwoFactorDlg->Execute();
}

void THomeForm::btTwoFactorClick(TObject*) {
  TwoFactorDlg->Execute();
}

void THomeForm::MakeOrderControls() {
  MakeLabel(this, "lbOrders", "Sample order (governed by the form policies of this page)", 220, 48);
  TIWLabel* lbCustomer = MakeLabel(this, "lbCustomer", "Customer:", 220, 84);
  edCustomer = MakeControl<TIWEdit>(this, "edCustomer", 320, 80, 200, 22);
  lbCustomer->SetFocusControl(edCustomer);
  TIWLabel* lbAmount = MakeLabel(this, "lbAmount", "Amount:", 220, 116);
  edAmount = MakeControl<TIWEdit>(this, "edAmount", 320, 112, 100, 22);
  lbAmount->SetFocusControl(edAmount);
  TIWLabel* lbNotes = MakeLabel(this, "lbNotes", "Notes:", 220, 148);
  edNotes = MakeControl<TIWEdit>(this, "edNotes", 320, 144, 200, 22);
  lbNotes->SetFocusControl(edNotes);
  cbRush = MakeControl<TIWDBCheckBox>(this, "cbRush", 320, 176, 200, 22);
  cbRush->SetCaption("Rush order");
  btSaveOrder = MakeButton(this, "btSaveOrder", "Save order", 320, 208);
  btSaveOrder->OnClick().Set([this](TObject* s) { btSaveOrderClick(s); }, "btSaveOrderClick");
  btApproveOrder = MakeButton(this, "btApproveOrder", "Approve order", 420, 208);
  btApproveOrder->OnClick().Set([this](TObject* s) { btApproveOrderClick(s); },
                                "btApproveOrderClick");
  btRefresh = MakeButton(this, "btRefresh", "Refresh", 540, 208);
  btRefresh->OnClick().Set([this](TObject* s) { btRefreshClick(s); }, "btRefreshClick");
  lbOrderStatus = MakeLabel(this, "lbOrderStatus", "", 320, 244);
}

void THomeForm::HomeFormRender(TObject*) {
  lbWelcome->SetCaption("Signed in as " + Manager()->SignedInUser());
  std::vector<bool> held =
      Manager()->HeldPermissions({kSecurityAdminPermission, kPolicyAdminPermission});
  btSecurity->SetVisible(held[0]);
  btPolicies->SetVisible(held[1]);
  btAudit->SetVisible(held[0]);
}

void THomeForm::RequirePermission(const char* permission) {
  if (!Manager()->HasPermission(permission))
    throw EkavSecurityError(String("You do not hold the permission \"") + permission + "\"");
}

void THomeForm::btSecurityClick(TObject*) {
  RequirePermission(kSecurityAdminPermission);
  SecurityDlg->Execute();
}

void THomeForm::btSamplesClick(TObject*) {
  TIWAppForm::Create<TMainForm>()->Show();
}

void THomeForm::btChangePasswordClick(TObject*) {
  PasswordDlg->Execute();
}

void THomeForm::btPoliciesClick(TObject*) {
  RequirePermission(kPolicyAdminPermission);
  PolicyDlg->Execute();
}

void THomeForm::btAuditClick(TObject*) {
  RequirePermission(kSecurityAdminPermission);
  AuditDlg->Execute();
}

void THomeForm::btSaveOrderClick(TObject*) {
  lbOrderStatus->SetCaption("Order for " + edCustomer->Text() + " saved" +
                            (cbRush->Checked() ? " as a rush order." : "."));
}

void THomeForm::btApproveOrderClick(TObject*) {
  lbOrderStatus->SetCaption("Order approved.");
}

void THomeForm::btRefreshClick(TObject*) {
  lbOrderStatus->SetCaption("");
}

void THomeForm::btSignOutClick(TObject*) {
  Manager()->SignOut();
  WebApplication()->Terminate();
}

}  // namespace kav
