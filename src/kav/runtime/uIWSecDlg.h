// TkavIWSecurityDlg: the non-visual component an application places on a form to offer the
// security administration page; and the user and group event types of the dialogs.
#pragma once

#include <memory>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

// (Sender, UserName) and (Sender, GroupName); an empty event does nothing.
using TkavUserEvent = TEvent<TObject*, const String&>;
using TkavGroupEvent = TEvent<TObject*, const String&>;

class TkavIWSecurityDlg : public TComponent {
 public:
  KAV_CLASS(TkavIWSecurityDlg, TComponent)

  explicit TkavIWSecurityDlg(TComponent* owner);
  ~TkavIWSecurityDlg() override;

  bool CanAddUser() const { return FCanAddUser; }
  void SetCanAddUser(bool v) { FCanAddUser = v; }
  bool CanDeleteUser() const { return FCanDeleteUser; }
  void SetCanDeleteUser(bool v) { FCanDeleteUser = v; }
  bool CanEditUser() const { return FCanEditUser; }
  void SetCanEditUser(bool v) { FCanEditUser = v; }
  bool CanAddGroup() const { return FCanAddGroup; }
  void SetCanAddGroup(bool v) { FCanAddGroup = v; }
  bool CanDeleteGroup() const { return FCanDeleteGroup; }
  void SetCanDeleteGroup(bool v) { FCanDeleteGroup = v; }
  bool CanEditGroup() const { return FCanEditGroup; }
  void SetCanEditGroup(bool v) { FCanEditGroup = v; }
  const String& FormCaption() const { return FFormCaption; }
  void SetFormCaption(const String& v) { FFormCaption = v; }
  const String& UsersCaption() const { return FUsersCaption; }
  void SetUsersCaption(const String& v) { FUsersCaption = v; }
  const String& GroupsCaption() const { return FGroupsCaption; }
  void SetGroupsCaption(const String& v) { FGroupsCaption = v; }
  const String& MembershipCaption() const { return FMembershipCaption; }
  void SetMembershipCaption(const String& v) { FMembershipCaption = v; }
  // The permission the signed-in user must hold to open the page and keep using it, and the
  // pages it opens; empty: none.
  const String& RequiredPermission() const { return FRequiredPermission; }
  void SetRequiredPermission(const String& v) { FRequiredPermission = v; }
  bool ShowGroups() const { return FShowGroups; }
  void SetShowGroups(bool v) { FShowGroups = v; }
  // On: the signed-in user cannot remove their own account, and no removal or revoke may leave
  // nobody holding one of ProtectedPermissions.
  bool ProtectSignedInUser() const { return FProtectSignedInUser; }
  void SetProtectSignedInUser(bool v) { FProtectSignedInUser = v; }
  // On: a find box above each list, filtering it on the server as one types.
  bool ShowFind() const { return FShowFind; }
  void SetShowFind(bool v) { FShowFind = v; }
  // On: a panel under the Users tab's lists says which permissions the selected user holds and
  // why, or who holds the selected permission and how.
  bool ShowEffectiveRights() const { return FShowEffectiveRights; }
  void SetShowEffectiveRights(bool v) { FShowEffectiveRights = v; }
  // On: refused posts explained plainly, and a status line saying what each button did.
  bool ShowFeedback() const { return FShowFeedback; }
  void SetShowFeedback(bool v) { FShowFeedback = v; }
  // On: a button on the Users tab opens the sign-ins held back after too many failures, where
  // one can be released.
  bool ShowLockouts() const { return FShowLockouts; }
  void SetShowLockouts(bool v) { FShowLockouts = v; }
  // On: the user editing page shows the user's groups and permissions, each with its reason.
  bool ShowUserPicture() const { return FShowUserPicture; }
  void SetShowUserPicture(bool v) { FShowUserPicture = v; }
  // On: a button in the page's heading opens "Sessions on this server", where an administrator
  // sees who is signed in to this process and can sign another session out.
  bool ShowSessions() const { return FShowSessions; }
  void SetShowSessions(bool v) { FShowSessions = v; }
  TStrings* ProtectedPermissions() const { return FProtectedPermissions.get(); }
  // On: a password set on the user editing page must pass the security manager's password
  // policy, and may be marked temporary.
  bool UsePasswordPolicy() const { return FUsePasswordPolicy; }
  void SetUsePasswordPolicy(bool v) { FUsePasswordPolicy = v; }

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Also asks for the manager's removal notice, so a manager that lives on another component
  // (a per-session data module) never leaves a dangling reference here.
  void SetSecurityManager(TkavSecurityManager* value);

  TkavUserEvent& OnUserAdded() { return FOnUserAdded; }
  TkavUserEvent& OnUserDeleted() { return FOnUserDeleted; }
  TkavUserEvent& OnUserEdited() { return FOnUserEdited; }
  TkavGroupEvent& OnGroupAdded() { return FOnGroupAdded; }
  TkavGroupEvent& OnGroupDeleted() { return FOnGroupDeleted; }
  TkavGroupEvent& OnGroupEdited() { return FOnGroupEdited; }

  // Fire the application's events with this component as sender; the page's sender is dropped.
  void TriggerUserAdded(TObject* sender, const String& userName);
  void TriggerUserDeleted(TObject* sender, const String& userName);
  void TriggerUserEdited(TObject* sender, const String& userName);
  void TriggerGroupAdded(TObject* sender, const String& groupName);
  void TriggerGroupDeleted(TObject* sender, const String& groupName);
  void TriggerGroupEdited(TObject* sender, const String& groupName);

  // Opens the six tables, creates and shows a new administration page with this component's
  // settings, and returns false at once. Without a security manager, or with a table not
  // bound, raises EkavSecurityError before any page exists; a failure after the page was made
  // releases it again.
  bool Execute();

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TkavSecurityManager* FSecurityManager = nullptr;
  String FFormCaption = "Security Settings";
  String FUsersCaption = "Users";
  String FGroupsCaption = "Groups";
  String FMembershipCaption = "Membership";
  bool FShowGroups = true;
  bool FProtectSignedInUser = true;
  bool FShowFeedback = true;
  bool FShowFind = true;
  bool FShowEffectiveRights = true;
  bool FShowLockouts = true;
  bool FShowUserPicture = true;
  bool FShowSessions = true;
  std::unique_ptr<TStrings> FProtectedPermissions;
  TkavUserEvent FOnUserAdded, FOnUserDeleted, FOnUserEdited;
  TkavGroupEvent FOnGroupAdded, FOnGroupDeleted, FOnGroupEdited;
  bool FCanAddUser = true, FCanDeleteUser = true, FCanEditUser = true;
  bool FCanAddGroup = true, FCanEditGroup = true, FCanDeleteGroup = true;
  String FRequiredPermission;
  bool FWarnedNoPermission = false;  // the log said once that there is none
  bool FUsePasswordPolicy = true;
};

void RegisterIWSecDlg();

}  // namespace kav
