// The demo's main page for a signed-in user: its own security manager and tables on the shared
// database, the package's three dialogs, and sample order controls governed by a form policy.
#pragma once

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/runtime/uIWAuditDlg.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWTwoFactorDlg.h>

namespace kav {

// Permissions whose holders must set up a second sign-in step; set before the server starts.
std::vector<String>& TwoFactorRequiredFor();

class THomeForm : public TIWAppForm {
 public:
  KAV_CLASS(THomeForm, TIWAppForm)

  explicit THomeForm(TComponent* owner);

  TkavSecurityManager* Manager() const { return Security; }
  // Shows the page after a sign-in; a user who must set up a second step gets that page first.
  void ShowSignedIn();

  void HomeFormRender(TObject* sender);
  void btSecurityClick(TObject* sender);
  void btSamplesClick(TObject* sender);
  void btChangePasswordClick(TObject* sender);
  void btPoliciesClick(TObject* sender);
  void btAuditClick(TObject* sender);
  void btSaveOrderClick(TObject* sender);
  void btApproveOrderClick(TObject* sender);
  void btRefreshClick(TObject* sender);
  void btSignOutClick(TObject* sender);
  void btTwoFactorClick(TObject* sender);

  TkavSecurityManager* Security;
  TkavIWSecurityDlg* SecurityDlg;
  TkavIWChangePasswordDlg* PasswordDlg;
  TkavFormPolicy* HomePolicy;
  TkavIWFormPolicyDlg* PolicyDlg;
  TkavIWAuditDlg* AuditDlg;
  TIWLabel* lbWelcome;
  TIWButton* btSecurity;
  TIWButton* btSamples;
  TIWButton* btChangePassword;
  TIWButton* btPolicies;
  TIWButton* btAudit;
  TIWEdit* edCustomer;
  TIWEdit* edAmount;
  TIWEdit* edNotes;
  TIWDBCheckBox* cbRush;
  TIWButton* btSaveOrder;
  TIWButton* btApproveOrder;
  TIWButton* btRefresh;
  TIWLabel* lbOrderStatus;
  TIWButton* btSignOut;
  TkavIWTwoFactorDlg* TwoFactorDlg;
  TIWButton* btTwoFactor;

 private:
  // The buttons of administration dialogs show only for users who hold their permission; the
  // handlers ask again, since a right can be revoked while the page is open.
  void RequirePermission(const char* permission);
  void MakeOrderControls();
  void MakeTwoFactorControls();
};

}  // namespace kav
