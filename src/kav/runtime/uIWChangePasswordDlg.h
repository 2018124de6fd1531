// TkavIWChangePasswordDlg: the non-visual component that offers the signed-in user a page to
// change his or her own password.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWContainerLayout.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TIWChangePasswordForm;

class TkavIWChangePasswordDlg : public TComponent {
 public:
  KAV_CLASS(TkavIWChangePasswordDlg, TComponent)

  explicit TkavIWChangePasswordDlg(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Also asks for the manager's removal notice (the manager may live on another component).
  void SetSecurityManager(TkavSecurityManager* value);
  const String& TitleCaption() const { return FTitleCaption; }
  void SetTitleCaption(const String& v) { FTitleCaption = v; }
  const String& CurrentPasswordCaption() const { return FCurrPasswordCaption; }
  void SetCurrentPasswordCaption(const String& v) { FCurrPasswordCaption = v; }
  const String& NewPasswordCaption() const { return FNewPasswordCaption; }
  void SetNewPasswordCaption(const String& v) { FNewPasswordCaption = v; }
  const String& ConfirmPasswordCaption() const { return FConfirmPasswordCaption; }
  void SetConfirmPasswordCaption(const String& v) { FConfirmPasswordCaption = v; }
  const String& OKButtonCaption() const { return FOkButtonCaption; }
  void SetOKButtonCaption(const String& v) { FOkButtonCaption = v; }
  const String& CancelButtonCaption() const { return FCancelButtonCaption; }
  void SetCancelButtonCaption(const String& v) { FCancelButtonCaption = v; }
  TIWContainerLayout* LayoutMgr() const { return FLayoutMgr; }
  void SetLayoutMgr(TIWContainerLayout* v) { FLayoutMgr = v; }
  // On: the page holds a new password to the security manager's password policy.
  bool UsePasswordPolicy() const { return FUsePasswordPolicy; }
  void SetUsePasswordPolicy(bool v) { FUsePasswordPolicy = v; }

  // Shows a new change-password page with this component's captions and returns false at once.
  // Without a security manager raises "You must specify a Security Controller". When the
  // signed-in user's password is temporary, the session stays on the page until it is changed.
  virtual bool Execute();
  // The page of the latest Execute while it lives, null once it is gone; not owned.
  TIWChangePasswordForm* ChangePasswordForm() const { return FChangePasswordForm; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TIWChangePasswordForm* FChangePasswordForm = nullptr;
  TkavSecurityManager* FSecurityManager = nullptr;
  String FTitleCaption = "Change Password";
  String FCurrPasswordCaption = "Current password:";
  String FNewPasswordCaption = "New password:";
  String FConfirmPasswordCaption = "Confirm password";
  String FOkButtonCaption = "OK";
  String FCancelButtonCaption = "Cancel";
  TIWContainerLayout* FLayoutMgr = nullptr;
  bool FUsePasswordPolicy = true;
};

void RegisterIWChangePasswordDlg();

}  // namespace kav
