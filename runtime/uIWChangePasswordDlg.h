// TkavIWChangePasswordDlg: the non-visual component that offers the signed-in user a page to
// change his or her own password.
#pragma once

#include "Component.h"
#include "IWContainerLayout.h"
#include "uKavSecurityManager.h"

class TkavIWChangePasswordDlg : public TComponent {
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

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TkavSecurityManager* FSecurityManager = nullptr;
  String FTitleCaption = "Change Password";
  String FCurrPasswordCaption = "Current password:";
  String FNewPasswordCaption = "New password:";
  String FConfirmPasswordCaption = "Confirm password";
  String FOkButtonCaption = "OK";
  String FCancelButtonCaption = "Cancel";
  TIWContainerLayout* FLayoutMgr = nullptr;
};

void RegisterIWChangePasswordDlg();
