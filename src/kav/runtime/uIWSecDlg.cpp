#include <kav/runtime/uIWSecDlg.h>

#include <kav/core-contract/uKavBindingChecks.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWPermissionGuard.h>
#include <kav/runtime/uIWSecDlgForm.h>

namespace kav {

TkavIWSecurityDlg::TkavIWSecurityDlg(TComponent* owner)
    : TComponent(owner), FProtectedPermissions(std::make_unique<TStringList>()) {}

TkavIWSecurityDlg::~TkavIWSecurityDlg() = default;

void TkavIWSecurityDlg::SetSecurityManager(TkavSecurityManager* value) {
  ReferTo(FSecurityManager, value);
}

void TkavIWSecurityDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

bool TkavIWSecurityDlg::Execute() {
  if (!FSecurityManager) throw EkavSecurityError("You must specify a SecurityManager.");
  CheckSecurityBindings(FSecurityManager);
  TkavPermissionGuard::Require(*this, FSecurityManager, FRequiredPermission, FWarnedNoPermission);
  auto* form = TIWAppForm::Create<TIWSecDlgForm>();
  try {
    TkavSecurityManager* m = FSecurityManager;
    m->UserBindary()->DataSet()->Open();
    m->UserBindary()->UserPermissions()->DataSet()->Open();
    m->PermissionBindary()->DataSet()->Open();
    m->GroupBindary()->DataSet()->Open();
    m->GroupBindary()->GroupPermissions()->DataSet()->Open();
    m->GroupBindary()->GroupMembershipBindary()->DataSet()->Open();
    form->SetSecurityManager(m);
    form->FOnUserAdded.Set([this](TObject* s, const String& n) { TriggerUserAdded(s, n); });
    form->FOnUserDeleted.Set([this](TObject* s, const String& n) { TriggerUserDeleted(s, n); });
    form->FOnUserEdited.Set([this](TObject* s, const String& n) { TriggerUserEdited(s, n); });
    form->FOnGroupAdded.Set([this](TObject* s, const String& n) { TriggerGroupAdded(s, n); });
    form->FOnGroupDeleted.Set([this](TObject* s, const String& n) { TriggerGroupDeleted(s, n); });
    form->FOnGroupEdited.Set([this](TObject* s, const String& n) { TriggerGroupEdited(s, n); });
    form->SetDialogComponent(this);
    form->IWTabControl1Page1->SetVisible(FShowGroups);
    form->IWTabControl1Page2->SetVisible(FShowGroups);
    form->IWTabControl1Page0->SetTitle(FUsersCaption);
    form->IWTabControl1Page1->SetTitle(FGroupsCaption);
    form->IWTabControl1Page2->SetTitle(FMembershipCaption);
    form->SetTitle(FFormCaption);
    form->CanAddUser = FCanAddUser;
    form->CanEditUser = FCanEditUser;
    form->CanDeleteUser = FCanDeleteUser;
    form->CanAddGroup = FCanAddGroup;
    form->CanEditGroup = FCanEditGroup;
    form->CanDeleteGroup = FCanDeleteGroup;
    form->RequiredPermission = FRequiredPermission;
    form->ProtectSignedInUser = FProtectSignedInUser;
    form->ShowFeedback = FShowFeedback;
    form->ShowUserPicture = FShowUserPicture;
    if (FShowFind) form->AddFindBoxes();
    if (FShowEffectiveRights) form->AddEffectiveRightsPanel();
    if (FShowLockouts) form->AddLockoutsButton();
    if (FShowFeedback) form->AddStatusLine();
    if (FShowSessions) form->AddSessionsButton();
    form->ProtectedPermissions = FProtectedPermissions->Items();
    form->UsePasswordPolicy = FUsePasswordPolicy;
    TkavPermissionGuard::Guard(form, m, FRequiredPermission);
  } catch (...) {
    form->Release();
    throw;
  }
  form->Show();
  return false;
}

void TkavIWSecurityDlg::TriggerUserAdded(TObject*, const String& userName) {
  FOnUserAdded(this, userName);
}
void TkavIWSecurityDlg::TriggerUserDeleted(TObject*, const String& userName) {
  FOnUserDeleted(this, userName);
}
void TkavIWSecurityDlg::TriggerUserEdited(TObject*, const String& userName) {
  FOnUserEdited(this, userName);
}
void TkavIWSecurityDlg::TriggerGroupAdded(TObject*, const String& groupName) {
  FOnGroupAdded(this, groupName);
}
void TkavIWSecurityDlg::TriggerGroupDeleted(TObject*, const String& groupName) {
  FOnGroupDeleted(this, groupName);
}
void TkavIWSecurityDlg::TriggerGroupEdited(TObject*, const String& groupName) {
  FOnGroupEdited(this, groupName);
}

void RegisterIWSecDlg() {
  using D = TkavIWSecurityDlg;
  RegisterClass<D>()
      .Property("CanAddUser", &D::CanAddUser, &D::SetCanAddUser, true)
      .Property("CanDeleteUser", &D::CanDeleteUser, &D::SetCanDeleteUser, true)
      .Property("CanEditUser", &D::CanEditUser, &D::SetCanEditUser, true)
      .Property("CanAddGroup", &D::CanAddGroup, &D::SetCanAddGroup, true)
      .Property("CanDeleteGroup", &D::CanDeleteGroup, &D::SetCanDeleteGroup, true)
      .Property("CanEditGroup", &D::CanEditGroup, &D::SetCanEditGroup, true)
      .Property("FormCaption", &D::FormCaption, &D::SetFormCaption)
      .Property("UsersCaption", &D::UsersCaption, &D::SetUsersCaption)
      .Property("GroupsCaption", &D::GroupsCaption, &D::SetGroupsCaption)
      .Property("MembershipCaption", &D::MembershipCaption, &D::SetMembershipCaption)
      .Property("ShowGroups", &D::ShowGroups, &D::SetShowGroups, true)
      .Property("RequiredPermission", &D::RequiredPermission, &D::SetRequiredPermission, String())
      .Property("ProtectSignedInUser", &D::ProtectSignedInUser, &D::SetProtectSignedInUser, true)
      .Property("ShowEffectiveRights", &D::ShowEffectiveRights, &D::SetShowEffectiveRights, true)
      .Property("ShowFind", &D::ShowFind, &D::SetShowFind, true)
      .Property("ShowFeedback", &D::ShowFeedback, &D::SetShowFeedback, true)
      .Property("ShowLockouts", &D::ShowLockouts, &D::SetShowLockouts, true)
      .Property("ShowUserPicture", &D::ShowUserPicture, &D::SetShowUserPicture, true)
      .Property("ShowSessions", &D::ShowSessions, &D::SetShowSessions, true)
      .Object("ProtectedPermissions", &D::ProtectedPermissions)
      .Reference("SecurityManager", &D::SecurityManager, &D::SetSecurityManager)
      .Event("OnUserAdded", &D::OnUserAdded)
      .Event("OnUserDeleted", &D::OnUserDeleted)
      .Event("OnUserEdited", &D::OnUserEdited)
      .Event("OnGroupAdded", &D::OnGroupAdded)
      .Event("OnGroupDeleted", &D::OnGroupDeleted)
      .Event("OnGroupEdited", &D::OnGroupEdited)
      .Property("UsePasswordPolicy", &D::UsePasswordPolicy, &D::SetUsePasswordPolicy, true);
}

}  // namespace kav
