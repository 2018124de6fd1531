#include <kav/runtime/uIWChangePasswordDlg.h>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWChangePasswordForm.h>

namespace kav {

TkavIWChangePasswordDlg::TkavIWChangePasswordDlg(TComponent* owner) : TComponent(owner) {}

void TkavIWChangePasswordDlg::SetSecurityManager(TkavSecurityManager* value) {
  ReferTo(FSecurityManager, value);
}

void TkavIWChangePasswordDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  if (component == FLayoutMgr) FLayoutMgr = nullptr;
  if (component == FChangePasswordForm) FChangePasswordForm = nullptr;
}

bool TkavIWChangePasswordDlg::Execute() {
  if (!FSecurityManager) throw EkavSecurityError("You must specify a Security Controller");
  auto* form = TIWAppForm::Create<TIWChangePasswordForm>();
  // Told when the page releases itself, so the reference never outlives it.
  ReferTo(FChangePasswordForm, form);
  form->lbCurrentPassword->SetCaption(FCurrPasswordCaption);
  form->lbNewPassword->SetCaption(FNewPasswordCaption);
  form->lbConfirmPassword->SetCaption(FConfirmPasswordCaption);
  for (TIWDBEdit* edit : {form->edCurrentPassword, form->edNewPassword, form->edConfirmPassword})
    edit->SetText("");
  form->btOK->SetCaption(FOkButtonCaption);
  form->btCancel->SetCaption(FCancelButtonCaption);
  form->SetTitle(FTitleCaption);
  form->SetSecurityManager(FSecurityManager);
  form->SetLayoutMgr(FLayoutMgr);
  form->UsePasswordPolicy = FUsePasswordPolicy;
  if (FSecurityManager->MustChangePassword()) form->HoldUntilChanged();
  form->Show();
  return false;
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
      .Reference("LayoutMgr", &D::LayoutMgr, &D::SetLayoutMgr)
      .Property("UsePasswordPolicy", &D::UsePasswordPolicy, &D::SetUsePasswordPolicy, true);
}

}  // namespace kav
