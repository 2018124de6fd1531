#include "uIWChangePasswordDlg.h"

#include "ClassBuilder.h"

TkavIWChangePasswordDlg::TkavIWChangePasswordDlg(TComponent* owner) : TComponent(owner) {}

void TkavIWChangePasswordDlg::SetSecurityManager(TkavSecurityManager* value) {
  if (value == FSecurityManager) return;
  if (FSecurityManager) FSecurityManager->RemoveFreeNotification(this);
  FSecurityManager = value;
  if (value) value->FreeNotification(this);
}

void TkavIWChangePasswordDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  if (component == FLayoutMgr) FLayoutMgr = nullptr;
}

void RegisterIWChangePasswordDlg() {
  using D = TkavIWChangePasswordDlg;
  RegisterClass<D>()
      .Reference("SecurityManager", &D::SecurityManager, &D::SetSecurityManager)
      .Property("TitleCaption", &D::TitleCaption, &D::SetTitleCaption)
      .Property("CurrentPasswordCaption", &D::CurrentPasswordCaption, &D::SetCurrentPasswordCaption)
      .Property("NewPasswordCaption", &D::NewPasswordCaption, &D::SetNewPasswordCaption)
      .Property("ConfirmPasswordCaption", &D::ConfirmPasswordCaption, &D::SetConfirmPasswordCaption)
      .Property("OKButtonCaption", &D::OKButtonCaption, &D::SetOKButtonCaption)
      .Property("CancelButtonCaption", &D::CancelButtonCaption, &D::SetCancelButtonCaption)
      .Reference("LayoutMgr", &D::LayoutMgr, &D::SetLayoutMgr);
}
