#include "uIWSecDlg.h"

#include "ClassBuilder.h"

TkavIWSecurityDlg::TkavIWSecurityDlg(TComponent* owner) : TComponent(owner) {}

void TkavIWSecurityDlg::SetSecurityManager(TkavSecurityManager* value) {
  if (value == FSecurityManager) return;
  if (FSecurityManager) FSecurityManager->RemoveFreeNotification(this);
  FSecurityManager = value;
  if (value) value->FreeNotification(this);
}

void TkavIWSecurityDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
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
      .Reference("SecurityManager", &D::SecurityManager, &D::SetSecurityManager)
      .Event("OnUserAdded", &D::OnUserAdded)
      .Event("OnUserDeleted", &D::OnUserDeleted)
      .Event("OnUserEdited", &D::OnUserEdited)
      .Event("OnGroupAdded", &D::OnGroupAdded)
      .Event("OnGroupDeleted", &D::OnGroupDeleted)
      .Event("OnGroupEdited", &D::OnGroupEdited);
}
