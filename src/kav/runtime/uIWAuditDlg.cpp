#include <kav/runtime/uIWAuditDlg.h>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWAuditForm.h>
#include <kav/runtime/uIWPermissionGuard.h>

namespace kav {

TkavIWAuditDlg::TkavIWAuditDlg(TComponent* owner) : TComponent(owner) {}

void TkavIWAuditDlg::SetSecurityManager(TkavSecurityManager* value) {
  ReferTo(FSecurityManager, value);
}

void TkavIWAuditDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  if (component == FAuditForm) FAuditForm = nullptr;
}

bool TkavIWAuditDlg::Execute() {
  if (!FSecurityManager) throw EkavSecurityError("You must specify a Security Controller");
  if (!FSecurityManager->AuditTrail())
    throw EkavSecurityError("The security manager keeps no audit trail");
  TkavPermissionGuard::Require(*this, FSecurityManager, FRequiredPermission, FWarnedNoPermission);
  auto* form = TIWAppForm::Create<TIWAuditForm>();
  ReferTo(FAuditForm, form);
  form->SetTitle(FTitleCaption);
  form->lbTitle->SetCaption(FTitleCaption);
  form->SetSecurityManager(FSecurityManager);
  TkavPermissionGuard::Guard(form, FSecurityManager, FRequiredPermission);
  form->ShowNewest();
  form->Show();
  return false;
}

void RegisterIWAuditDlg() {
  using D = TkavIWAuditDlg;
  RegisterClass<D>()
      .Reference("SecurityManager", &D::SecurityManager, &D::SetSecurityManager)
      .Property("TitleCaption", &D::TitleCaption, &D::SetTitleCaption)
      .Property("RequiredPermission", &D::RequiredPermission, &D::SetRequiredPermission, String());
}

}  // namespace kav
