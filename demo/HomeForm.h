// The demo's main page for a signed-in user: its own security manager and tables on the shared
// file, and the dialogs of the package placed on it.
#pragma once

#include "IWAppForm.h"
#include "IWButton.h"
#include "IWLabel.h"
#include "uIWChangePasswordDlg.h"
#include "uIWSecDlg.h"
#include "uKavSQLiteSecurity.h"

class THomeForm : public TIWAppForm {
  KAV_CLASS(THomeForm, TIWAppForm)

  explicit THomeForm(TComponent* owner);

  TkavSecurityManager* Manager() const { return Security->SecurityManager(); }

  void HomeFormRender(TObject* sender);
  void btSecurityClick(TObject* sender);
  void btSamplesClick(TObject* sender);
  void btChangePasswordClick(TObject* sender);
  void btSignOutClick(TObject* sender);

  TkavSQLiteSecurity* Security;
  TkavIWSecurityDlg* SecurityDlg;
  TkavIWChangePasswordDlg* PasswordDlg;
  TIWLabel* lbWelcome;
  TIWButton* btSecurity;
  TIWButton* btSamples;
  TIWButton* btChangePassword;
  TIWButton* btSignOut;

 private:
  // The buttons of administration dialogs show only for users who hold their permission; the
  // handlers ask again, since a right can be revoked while the page is open.
  void RequirePermission(const char* permission);
};
