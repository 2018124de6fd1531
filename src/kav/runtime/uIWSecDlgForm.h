// TIWSecDlgForm: the security administration page. Three tabs (Users, Groups, Membership), six
// trees and sixteen buttons over the six tables of a security manager; every button acts on the
// tables at once. The dialog component TkavIWSecurityDlg creates, fills and shows it.
#pragma once

#include <optional>

#include <kav/core-contract/uKavLockoutCheck.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/runtime/uIWKeyedRowsModel.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWTreeFind.h>

namespace kav {

class TIWEditUserForm;
class TIWEditGroupForm;

enum TUserState { userEdit, userAdd };
enum TGroupState { groupEdit, groupAdd };

class TIWSecDlgForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWSecDlgForm, TIWAppForm)

  explicit TIWSecDlgForm(TComponent* owner);

  // Handlers bound by the form definition.
  void IWAppFormCreate(TObject* sender);
  void IWAppFormRender(TObject* sender);
  void btCloseClick(TObject* sender);
  void tvUsersTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvPermissionsTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvGroupsTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvPermGroupsTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvGroupMembersTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvUserMembersTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void btAddPermissonClick(TObject* sender);
  void btRemovePermissionClick(TObject* sender);
  void btRemoveClick(TObject* sender);
  void btAddUserClick(TObject* sender);
  void btEditUserClick(TObject* sender);
  void btAddPermGroupClick(TObject* sender);
  void btRemovePermGroupClick(TObject* sender);
  void btAddGroupClick(TObject* sender);
  void btEditGroupClick(TObject* sender);
  void btAddPermMembersClick(TObject* sender);
  void btRemovePermMembersClick(TObject* sender);
  void btRemoveMembersClick(TObject* sender);

  // After the user or group page posted its row: rebuild the trees and tell the application.
  void RefreshFromUserSubForm(TObject* sender, const String& userName);
  void RefreshFromGroupSubForm(TObject* sender, const String& groupName);

  // Puts a find box above each of the six trees, which get shorter by its height.
  void AddFindBoxes();

  // Puts the effective-rights panel under the Users tab's lists; the page grows to hold it.
  void AddEffectiveRightsPanel();

  // Puts a button on the Users tab that opens the held-back sign-ins (uIWLockoutsForm.h).
  void AddLockoutsButton();
  void btLockoutsClick(TObject* sender);

  // Puts the status line under the tabs; called after the other additions, which move it.
  void AddStatusLine();

  // Tree rebuilds.
  void RefreshUsers();
  void RefreshGroups();
  void RefreshPermissions();
  void RefreshMembership();

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Asks for the manager's removal notice: a page whose manager is gone reports it clearly.
  void SetSecurityManager(TkavSecurityManager* manager);
  // The component that the six event slots lead to; when it is freed they are emptied, so the
  // page never calls into it again.
  void SetDialogComponent(TComponent* dialog);
  void Notification(TComponent* component, TOperation operation) override;

  // The switches handed over by the dialog component; all on until then.
  bool CanAddUser = true, CanEditUser = true, CanDeleteUser = true;
  bool CanAddGroup = true, CanEditGroup = true, CanDeleteGroup = true;
  String RequiredPermission;  // the editing pages need it too
  bool ProtectSignedInUser = true;
  bool ShowFeedback = true;
  // On: the user editing page shows the user's groups and permissions below its fields.
  bool ShowUserPicture = false;
  // A button in the heading that opens the sessions on this server.
  void AddSessionsButton();
  void btSessionsClick(TObject* sender);
  TIWButton* btSessions = nullptr;
  // The trees show models of the tables' rows that the sessions reading the same rows share;
  // off, they are built item by item.
  bool TreesOverModels = true;
  std::vector<String> ProtectedPermissions;
  bool UsePasswordPolicy = true;  // handed to the user editing page

  TUserState FUserState = userEdit;
  TGroupState FGroupState = groupEdit;
  TkavUserEvent FOnUserAdded, FOnUserDeleted, FOnUserEdited;
  TkavGroupEvent FOnGroupAdded, FOnGroupDeleted, FOnGroupEdited;
  bool IsPostBack = false;
  int tvUsersIndex = -1, tvPermissionsIndex = -1, tvPermGroupsIndex = -1, tvGroupsIndex = -1,
      tvGroupMembersIndex = -1, tvUserMembersIndex = -1;

  TIWRegion* IWRegion2;
  TIWImageFile* IWImageFile1;
  TIWLabel* lbFormPolicy;
  TIWRegion* IWRegion1;
  TIWTabControl* tabPermissions;
  TIWTabPage* IWTabControl1Page0;
  TIWTabPage* IWTabControl1Page1;
  TIWTabPage* IWTabControl1Page2;
  TIWTreeView* tvUsers;
  TIWTreeView* tvPermissions;
  TIWTreeView* tvGroups;
  TIWTreeView* tvPermGroups;
  TIWTreeView* tvGroupMembers;
  TIWTreeView* tvUserMembers;
  TIWButton* btAddPermisson;
  TIWButton* btRemovePermission;
  TIWButton* btAddUser;
  TIWButton* btEditUser;
  TIWButton* btRemove;
  TIWButton* btClose;
  TIWButton* btAddPermGroup;
  TIWButton* btRemovePermGroup;
  TIWButton* btAddGroup;
  TIWButton* btEditGroup;
  TIWButton* btRemoveGroup;
  TIWButton* btCloseGroup;
  TIWButton* btAddPermMembers;
  TIWButton* btRemovePermMembers;
  TIWButton* btRemoveMembers;
  TIWButton* btCloseMembers;
  TIWLabel* lbEffectiveRights = nullptr;  // with the panel only
  TIWTreeView* tvEffectiveRights = nullptr;
  TIWLabel* lbStatus = nullptr;     // with feedback only
  TIWButton* btLockouts = nullptr;  // with the held-back sign-ins only

 private:
  // The manager, or EkavSecurityError when it was destroyed under the open page.
  TkavSecurityManager* Manager() const;
  void UpdateButtons();
  void GuardSubPage(TIWAppForm* page);
  TIWEditUserForm* NewUserPage();
  TIWEditGroupForm* NewGroupPage();
  // What the Users and Groups tabs do alike: a tree of holders (users or groups) with their
  // grants beside a list of permissions. Each tab names its parts; the handlers share the rest.
  struct THolderTab {
    bool Users;
    TIWTreeView* Holders;
    int& HoldersIndex;
    TIWTreeView* Permissions;
    TkavBindary* Table;
    TkavAccessBindary* Grants;
    String Kind;  // "user" or "group"
    String Noun;  // before a holder's name in a status line: "" or "group "
    TkavRemoval (*RemovalOf)(const String& holder);
    TkavRemoval (*RemovalOfGrant)(const String& holder, const String& permission);
    TkavUserEvent &Added, &Edited, &Deleted;
  };
  THolderTab UsersTab();
  THolderTab GroupsTab();
  void GrantSelected(const THolderTab& tab);
  // The permission selected under its holder.
  void RevokeSelected(const THolderTab& tab);
  void RemoveHolder(const THolderTab& tab, TIWTreeViewItem* holder);
  void SubPagePosted(const THolderTab& tab, const String& name, bool added);
  // Raise before anything is changed when the switch is on and the removal would lock out.
  void RefuseSelfRemoval(const String& user) const;
  void RefuseLockout(const TkavRemoval& removal) const;
  // At the editing pages' OK, before the post: the edits that take the old name's rights away.
  void RefuseLockoutByUserEdit(const String& user) const;
  void RefuseLockoutByGroupEdit(const String& group) const;
  struct TFindBox {
    TIWTreeView* Tree;
    int* IndexField;
    TIWEdit* Edit = nullptr;
    TIWLabel* Count = nullptr;
    TkavTreeFind Find;
  };
  TFindBox& FindOf(TIWTreeView* tree);
  void AddMembers();
  // The groups table's rows as the Groups and Membership trees show them.
  TkavKeyedRows GroupRows() const;
  // The Membership tree's members over models as the membership rows now are (the tree may show
  // an older model and items of its own), and what they were read from: the users tree's model
  // and the groups and membership tables' read counts and row versions.
  struct TMembersBasis {
    const TIWTreeModel* Users = nullptr;
    int64_t GroupsRead = -1, GroupsVersion = -1, MembershipRead = -1, MembershipVersion = -1;
    bool operator==(const TMembersBasis&) const = default;
  };
  // The users trees' models and what they were read from: the users and grants tables' read
  // counts and row versions.
  struct TUsersBasis {
    const TIWTreeModel* Users = nullptr;
    int64_t UsersRead = -1, UsersVersion = -1, GrantsRead = -1, GrantsVersion = -1;
    bool operator==(const TUsersBasis&) const = default;
  };
  TUsersBasis FUsersBasis;
  TUsersBasis CurrentUsersBasis() const;
  // Whether the trees showed their models' rows, unchanged, when the write under way began:
  // then the write alone is what a rebuild after it would add.
  bool FUsersWriteOnModels = false;
  bool FGroupsWriteOnModels = false;
  bool FMembersWriteOnModels = false;
  void NoteWriteStart();
  std::shared_ptr<const TkavKeyedRowsModel> FUsersModel, FUserListModel, FGroupsModel;
  void BindUsers(std::shared_ptr<const TkavKeyedRowsModel> users,
                 std::shared_ptr<const TkavKeyedRowsModel> userList);
  // After the page's own write of one user row, `removed` gone and `inserted` written (either
  // may be empty; both, for a write elsewhere): true when the users trees were re-bound to
  // their models so changed. With `members`, the Membership tree's members follow, or are null
  // when they cannot.
  bool RebindUsers(const String& removed, const String& inserted,
                   std::shared_ptr<const TkavKeyedRowsModel>* members = nullptr);
  std::shared_ptr<const TkavKeyedRowsModel> MembersAfterUserWrite(int64_t removed, int64_t inserted,
                                                                  const String& user);
  // The groups tree's model and what it was read from: the groups and their grants tables'
  // read counts and row versions.
  struct TGroupsBasis {
    const TIWTreeModel* Groups = nullptr;
    int64_t GroupsRead = -1, GroupsVersion = -1, GrantsRead = -1, GrantsVersion = -1;
    bool operator==(const TGroupsBasis&) const = default;
  };
  TGroupsBasis FGroupsBasis;
  TGroupsBasis CurrentGroupsBasis() const;
  // As RebindUsers, for one group row and the Groups and Membership tabs' trees.
  bool RebindGroups(const String& removed, const String& inserted,
                    std::shared_ptr<const TkavKeyedRowsModel>* members = nullptr);
  std::shared_ptr<const TkavKeyedRowsModel> MembersAfterGroupWrite(TkavRootChange change);
  String FEditedHolder;  // the user or group the editing page opened on
  std::shared_ptr<const TkavKeyedRowsModel> FMembers;
  TMembersBasis FMembersBasis;
  TMembersBasis CurrentMembersBasis() const;
  void BindMembers(std::shared_ptr<const TkavKeyedRowsModel> members);
  bool OnlyOwnMembershipWrite(const TMembersBasis& before) const;
  bool OnlyMemberRemoved(const TMembersBasis& before, const String& user,
                         const String& group) const;
  // The panel explains the user or the permission clicked last on the Users tab.
  void UpdateEffectiveRights();
  // With feedback on: the status line says what the last button did.
  void Status(const String& text);
  // With feedback on: the parent unfolds and its new item becomes the selection, which the
  // browser scrolls into view.
  void ShowAdded(TIWTreeView* tree, int& indexField, TIWTreeViewItem* added);
  // With feedback on: the item of `tree` keyed `key` becomes the selection.
  void SelectKey(TIWTreeView* tree, int& indexField, const String& key);
  TIWTreeView* FRightsSubject = nullptr;
  // One version of the data on the page: the six tables' read counts when the trees were
  // built. Once a table has read someone else's change the panel no longer follows the
  // selection (it would explain rows the trees do not show) and, with feedback on, the page
  // asks to be reopened.
  std::vector<int64_t> FTreesReadCounts;
  bool FToldOfNewerData = false;
  std::vector<int64_t> TablesReadCounts() const;
  // What the panel shows was worked out for: the subject's tree and key, and the six tables'
  // row versions. An answer that changed none of them leaves the panel as it is.
  struct TPanelBasis {
    TIWTreeView* Tree = nullptr;
    String Key;
    std::vector<int64_t> Versions;
    bool operator==(const TPanelBasis&) const = default;
  };
  std::optional<TPanelBasis> FPanelBasis;
  TPanelBasis CurrentPanelBasis() const;
  // True while the trees still show all that the six tables hold.
  bool TreesShowCurrentData();
  void FindTyped(TFindBox& box);
  // After a rebuild: the tree's whole list is taken, and the box's text applied to it again.
  void Captured(TIWTreeView* tree, const std::unordered_map<String, String>& texts = {});
  TkavSecurityManager* FSecurityManager = nullptr;
  TComponent* FDialogComponent = nullptr;
  std::vector<TFindBox> FFindBoxes;
  std::unordered_map<String, String> FGroupDescriptions;  // for the trees built item by item
};

void RegisterIWSecDlgForm();

}  // namespace kav
