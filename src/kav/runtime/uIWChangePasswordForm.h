// TIWChangePasswordForm: the page on which the signed-in user changes his or her own password.
// It says which check failed and stays open; it never sends a password back to the browser.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class TIWChangePasswordForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWChangePasswordForm, TIWAppForm)

  explicit TIWChangePasswordForm(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  void SetSecurityManager(TkavSecurityManager* manager);
  void Notification(TComponent* component, TOperation operation) override;

  // On: the new password must pass the manager's password policy and differ from the current.
  bool UsePasswordPolicy = true;
  // Keeps the session on this page, Cancel gone, until the password is changed: for a user who
  // signed in with a temporary password.
  void HoldUntilChanged();

  void IWAppFormCreate(TObject* sender);
  void btOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TIWLabel* lbFormPolicy;
  TIWLabel* lbCurrentPassword;
  TIWDBEdit* edCurrentPassword;
  TIWLabel* lbNewPassword;
  TIWDBEdit* edNewPassword;
  TIWLabel* lbConfirmPassword;
  TIWDBEdit* edConfirmPassword;
  TIWLabel* lbMessage;
  TIWButton* btOK;
  TIWButton* btCancel;

 private:
  // The reason nothing was changed, or empty when the password may change.
  String RefusalOf(const String& current, const String& next, const String& confirmation);
  String PolicyRefusalOf(const String& next);
  TkavSecurityManager* FSecurityManager = nullptr;
};

void RegisterIWChangePasswordForm();

}  // namespace kav
