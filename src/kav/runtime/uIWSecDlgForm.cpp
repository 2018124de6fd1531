#include <kav/runtime/uIWSecDlgForm.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/uKavEffectiveRights.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/DateUtils.h>
#include <kav/runtime/uIWEditGroupForm.h>
#include <kav/runtime/uIWEditUserForm.h>
#include <kav/runtime/uIWKeyedRowsModel.h>
#include <kav/runtime/uIWKeyedTree.h>
#include <kav/runtime/uIWLockoutsForm.h>
#include <kav/runtime/uIWPermissionGuard.h>
#include <kav/runtime/uIWSessionsForm.h>
#include <kav/runtime/uIWTableJoins.h>
#include <kav/runtime/uIWTextListModel.h>

namespace kav {

namespace {
const char* const kUserImage = "/gfx/user.gif";
const char* const kGroupImage = "/gfx/groups.gif";
const char* const kPermissionImage = "/gfx/permission.gif";

std::vector<String> ChildKeys(const TIWTreeViewItem* parent) {
  std::vector<String> keys;
  for (const TIWTreeViewItem* child : parent->Children()) keys.push_back(ItemKey(child));
  return keys;
}

bool IsTopLevel(const TIWTreeViewItem* item) {
  return item && !item->Parent();
}
bool IsChild(const TIWTreeViewItem* item) {
  return item && item->Parent();
}
}  // namespace

TIWSecDlgForm::TIWSecDlgForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWSECDLGFORM");
  IWRegion2 = DefinedComponent<TIWRegion>("IWRegion2");
  IWImageFile1 = DefinedComponent<TIWImageFile>("IWImageFile1");
  lbFormPolicy = DefinedComponent<TIWLabel>("lbFormPolicy");
  IWRegion1 = DefinedComponent<TIWRegion>("IWRegion1");
  tabPermissions = DefinedComponent<TIWTabControl>("tabPermissions");
  IWTabControl1Page0 = DefinedComponent<TIWTabPage>("IWTabControl1Page0");
  IWTabControl1Page1 = DefinedComponent<TIWTabPage>("IWTabControl1Page1");
  IWTabControl1Page2 = DefinedComponent<TIWTabPage>("IWTabControl1Page2");
  tvUsers = DefinedComponent<TIWTreeView>("tvUsers");
  tvPermissions = DefinedComponent<TIWTreeView>("tvPermissions");
  tvGroups = DefinedComponent<TIWTreeView>("tvGroups");
  tvPermGroups = DefinedComponent<TIWTreeView>("tvPermGroups");
  tvGroupMembers = DefinedComponent<TIWTreeView>("tvGroupMembers");
  tvUserMembers = DefinedComponent<TIWTreeView>("tvUserMembers");
  btAddPermisson = DefinedComponent<TIWButton>("btAddPermisson");
  btRemovePermission = DefinedComponent<TIWButton>("btRemovePermission");
  btAddUser = DefinedComponent<TIWButton>("btAddUser");
  btEditUser = DefinedComponent<TIWButton>("btEditUser");
  btRemove = DefinedComponent<TIWButton>("btRemove");
  btClose = DefinedComponent<TIWButton>("btClose");
  btAddPermGroup = DefinedComponent<TIWButton>("btAddPermGroup");
  btRemovePermGroup = DefinedComponent<TIWButton>("btRemovePermGroup");
  btAddGroup = DefinedComponent<TIWButton>("btAddGroup");
  btEditGroup = DefinedComponent<TIWButton>("btEditGroup");
  btRemoveGroup = DefinedComponent<TIWButton>("btRemoveGroup");
  btCloseGroup = DefinedComponent<TIWButton>("btCloseGroup");
  btAddPermMembers = DefinedComponent<TIWButton>("btAddPermMembers");
  btRemovePermMembers = DefinedComponent<TIWButton>("btRemovePermMembers");
  btRemoveMembers = DefinedComponent<TIWButton>("btRemoveMembers");
  btCloseMembers = DefinedComponent<TIWButton>("btCloseMembers");
  FFindBoxes.reserve(6);
  for (auto [tree, index] : {std::pair{tvUsers, &tvUsersIndex},
                             {tvPermissions, &tvPermissionsIndex},
                             {tvGroups, &tvGroupsIndex},
                             {tvPermGroups, &tvPermGroupsIndex},
                             {tvGroupMembers, &tvGroupMembersIndex},
                             {tvUserMembers, &tvUserMembersIndex}})
    FFindBoxes.push_back({tree, index, nullptr, nullptr, {}});
}

namespace {
const int kFindBoxHeight = 21;
const int kFindBoxGap = 5;

// A find box has no visible label: its hint names it for screen readers and as a tooltip.
String FindHint(const String& listName) {
  if (listName.find("Perm") == 0) return "Find permissions";
  if (listName.find("Group") == 0) return "Find groups";
  return "Find users";
}
}  // namespace

void TIWSecDlgForm::AddFindBoxes() {
  for (TFindBox& box : FFindBoxes) {
    const String name = box.Tree->Name().substr(2);  // tvUsers -> Users
    box.Edit = new TIWEdit(this);
    box.Edit->SetName("edFind" + name);
    box.Edit->SetHint(FindHint(name));
    box.Edit->SetPlaceholder(FindHint(name));
    box.Edit->SetParent(box.Tree->Parent());
    box.Edit->SetLeft(box.Tree->Left());
    box.Edit->SetTop(box.Tree->Top());
    box.Edit->SetWidth(120);
    box.Edit->SetHeight(kFindBoxHeight);
    box.Edit->OnAsyncKeyUp().Set([this, &box](TObject*) { FindTyped(box); }, "FindTyped");
    box.Count = new TIWLabel(this);
    box.Count->SetName("lbFind" + name);
    box.Count->SetParent(box.Tree->Parent());
    box.Count->SetLeft(box.Tree->Left() + 126);
    box.Count->SetTop(box.Tree->Top() + 3);
    box.Tree->SetTop(box.Tree->Top() + kFindBoxHeight + kFindBoxGap);
    box.Tree->SetHeight(box.Tree->Height() - kFindBoxHeight - kFindBoxGap);
  }
}

namespace {
const int kPanelHeight = 130;
const char* const kDash = " \u2014 ";
}  // namespace

void TIWSecDlgForm::AddEffectiveRightsPanel() {
  for (TIWControl* grown :
       {static_cast<TIWControl*>(IWRegion1), static_cast<TIWControl*>(tabPermissions),
        static_cast<TIWControl*>(IWTabControl1Page0), static_cast<TIWControl*>(IWTabControl1Page1),
        static_cast<TIWControl*>(IWTabControl1Page2)})
    grown->SetHeight(grown->Height() + kPanelHeight);
  const int top = tvUsers->Top() + tvUsers->Height() + 6;
  lbEffectiveRights = new TIWLabel(this);
  lbEffectiveRights->SetName("lbEffectiveRights");
  lbEffectiveRights->SetParent(IWTabControl1Page0);
  lbEffectiveRights->SetLeft(tvUsers->Left());
  lbEffectiveRights->SetTop(top);
  lbEffectiveRights->Font()->SetName("Tahoma");
  lbEffectiveRights->Font()->SetSize(10);
  tvEffectiveRights = new TIWTreeView(this);
  tvEffectiveRights->SetName("tvEffectiveRights");
  tvEffectiveRights->SetParent(IWTabControl1Page0);
  tvEffectiveRights->SetLeft(tvUsers->Left());
  tvEffectiveRights->SetTop(top + 20);
  tvEffectiveRights->SetWidth(tvPermissions->Left() + tvPermissions->Width() - tvUsers->Left());
  tvEffectiveRights->SetHeight(kPanelHeight - 30);
  tvEffectiveRights->SetUseFrame(true);
  tvEffectiveRights->Font()->SetName("Tahoma");
  tvEffectiveRights->Font()->SetSize(10);
}

// Under the Users tab's own buttons, beside the lists it is about.
void TIWSecDlgForm::AddLockoutsButton() {
  btLockouts = new TIWButton(this);
  btLockouts->SetName("btLockouts");
  btLockouts->SetParent(IWTabControl1Page0);
  btLockouts->SetLeft(btRemove->Left());
  btLockouts->SetTop(btRemove->Top() + 2 * (btRemove->Top() - btEditUser->Top()));
  btLockouts->SetWidth(btRemove->Width());
  btLockouts->SetHeight(btRemove->Height());
  btLockouts->SetCaption("Held back ...");
  btLockouts->OnClick().Set([this](TObject* s) { btLockoutsClick(s); }, "btLockoutsClick");
}

void TIWSecDlgForm::btLockoutsClick(TObject*) {
  auto* page = TIWAppForm::Create<TIWLockoutsForm>();
  page->SetSecurityManager(Manager());
  GuardSubPage(page);
  page->ShowHolds();
  page->Show();
}

namespace {
// The six tables' datasets; null for a bindary without one.
std::vector<TDataSet*> SecurityDataSets(TkavSecurityManager* manager) {
  TkavUserBindary* users = manager->UserBindary();
  TkavGroupBindary* groups = manager->GroupBindary();
  return {users->DataSet(),
          users->UserPermissions()->DataSet(),
          groups->DataSet(),
          groups->GroupPermissions()->DataSet(),
          groups->GroupMembershipBindary()->DataSet(),
          manager->PermissionBindary()->DataSet()};
}
}  // namespace

std::vector<int64_t> TIWSecDlgForm::TablesReadCounts() const {
  std::vector<int64_t> counts;
  for (TDataSet* ds : SecurityDataSets(Manager())) counts.push_back(ds ? ds->ReadCount() : -1);
  return counts;
}

// Newer rows are only noticed here, not read: the page would not show them.
bool TIWSecDlgForm::TreesShowCurrentData() {
  bool newer = TablesReadCounts() != FTreesReadCounts;
  for (TDataSet* ds : SecurityDataSets(Manager())) newer = newer || (ds && ds->HasNewerRows());
  if (!newer) return true;
  if (!FToldOfNewerData)
    Status("Someone else changed the security data; reopen the page to see it.");
  FToldOfNewerData = true;
  return false;
}

TIWSecDlgForm::TPanelBasis TIWSecDlgForm::CurrentPanelBasis() const {
  TPanelBasis basis;
  TIWTreeViewItem* selected = FRightsSubject ? FRightsSubject->Selected() : nullptr;
  if (selected) {
    basis.Tree = FRightsSubject;
    basis.Key = ItemKey(FRightsSubject == tvUsers ? RootOf(selected) : selected);
  }
  for (TDataSet* ds : SecurityDataSets(Manager()))
    basis.Versions.push_back(ds ? ds->RowsVersion() : -1);
  return basis;
}

// Routes are worked out before the panel changes: a change read meanwhile leaves it as it was.
void TIWSecDlgForm::UpdateEffectiveRights() {
  if (!tvEffectiveRights || !TreesShowCurrentData()) return;
  const TPanelBasis basis = CurrentPanelBasis();
  if (FPanelBasis == basis) return;
  TIWTreeViewItem* selected = FRightsSubject ? FRightsSubject->Selected() : nullptr;
  String caption = "Effective rights: select a user or a permission";
  std::shared_ptr<TkavTextListModel> lines;
  if (selected && FRightsSubject == tvUsers) {
    const String user = ItemKey(RootOf(selected));
    std::vector<TkavRoute> rights = RightsOf(Manager(), user);
    caption = "Effective rights of " + user + ": " + GroupedNumber(static_cast<int>(rights.size()));
    std::vector<String> texts;
    for (const TkavRoute& r : rights) texts.push_back(r.Permission + kDash + r.Why());
    lines = std::make_shared<TkavTextListModel>(std::move(texts), kPermissionImage);
  } else if (selected) {
    const String permission = ItemKey(selected);
    auto holders = std::make_shared<TkavHolderList>(HolderListOf(Manager(), permission));
    caption = "Holders of " + permission + ": " + GroupedNumber(holders->Count());
    // A holder's line is made when shown: thousands of holders would otherwise each cost one.
    lines = std::make_shared<TkavTextListModel>(
        holders->Count(),
        [holders](int64_t i) {
          TkavRoute r = holders->Route(static_cast<int>(i));
          return r.User + kDash + r.Why();
        },
        kUserImage);
  }
  if (!TreesShowCurrentData()) return;
  FPanelBasis = CurrentPanelBasis();
  lbEffectiveRights->SetCaption(caption);
  // A model: the tree makes items only for the lines it shows, which a permission's thousands
  // of holders would otherwise each cost.
  tvEffectiveRights->SetModel(lines);
}

void TIWSecDlgForm::AddSessionsButton() {
  btSessions = new TIWButton(this);
  btSessions->SetName("btSessions");
  btSessions->SetParent(IWRegion2);
  btSessions->SetLeft(IWRegion2->Width() - 110);
  btSessions->SetTop(1);
  btSessions->SetWidth(104);
  btSessions->SetHeight(24);
  btSessions->SetCaption("Sessions");
  btSessions->OnClick().Set([this](TObject* s) { btSessionsClick(s); }, "btSessionsClick");
}

void TIWSecDlgForm::btSessionsClick(TObject*) {
  auto* page = TIWAppForm::Create<TIWSessionsForm>();
  GuardSubPage(page);
  page->SetSecurityManager(Manager());
  page->ShowNewest();
  page->Show();
}

void TIWSecDlgForm::AddStatusLine() {
  lbStatus = new TIWLabel(this);
  lbStatus->SetName("lbStatus");
  lbStatus->SetLeft(IWRegion1->Left() + 8);
  lbStatus->SetTop(IWRegion1->Top() + IWRegion1->Height() + 6);
  lbStatus->Font()->SetName("Tahoma");
  lbStatus->Font()->SetSize(10);
}

void TIWSecDlgForm::Status(const String& text) {
  if (lbStatus) lbStatus->SetCaption(text);
}

void TIWSecDlgForm::ShowAdded(TIWTreeView* tree, int& indexField, TIWTreeViewItem* added) {
  if (!ShowFeedback) return;
  added->Parent()->SetExpanded(true);
  SelectItem(tree, indexField, added);
}

void TIWSecDlgForm::SelectKey(TIWTreeView* tree, int& indexField, const String& key) {
  if (!ShowFeedback) return;
  TIWTreeViewItems* items = tree->Items();
  if (const TIWTreeModel* model = tree->Model()) {
    for (int64_t row : model->RootsWithKey(key))
      if (TIWTreeViewItem* item = items->ItemOfRow(std::vector<int64_t>{row}))
        return SelectItem(tree, indexField, item);
    return;
  }
  for (int i = 0; i < items->Count(); ++i) {
    TIWTreeViewItem* item = items->Items(i);
    if (!item->Parent() && ItemKey(item) == key) return SelectItem(tree, indexField, item);
  }
}

TIWSecDlgForm::TFindBox& TIWSecDlgForm::FindOf(TIWTreeView* tree) {
  for (TFindBox& box : FFindBoxes)
    if (box.Tree == tree) return box;
  throw EkavSecurityError("No find box for " + tree->Name());
}

void TIWSecDlgForm::FindTyped(TFindBox& box) {
  box.Find.Show(box.Tree, *box.IndexField, box.Edit->Text());
  box.Count->SetCaption(box.Find.CountText());
  UpdateButtons();
}

void TIWSecDlgForm::Captured(TIWTreeView* tree, const std::unordered_map<String, String>& texts) {
  TFindBox& box = FindOf(tree);
  box.Find.Capture(tree, texts);
  if (!box.Find.Query().empty()) FindTyped(box);
}

void TIWSecDlgForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWSecDlgForm::SetDialogComponent(TComponent* dialog) {
  ReferTo(FDialogComponent, dialog);
}

void TIWSecDlgForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  if (component == FDialogComponent) {
    FDialogComponent = nullptr;
    for (TkavUserEvent* slot : {&FOnUserAdded, &FOnUserDeleted, &FOnUserEdited}) slot->Clear();
    for (TkavGroupEvent* slot : {&FOnGroupAdded, &FOnGroupDeleted, &FOnGroupEdited}) slot->Clear();
  }
}

TkavSecurityManager* TIWSecDlgForm::Manager() const {
  if (!FSecurityManager) throw EkavSecurityError("This page's security manager is gone");
  return FSecurityManager;
}

void TIWSecDlgForm::IWAppFormCreate(TObject*) {
  tabPermissions->SetActivePage(0);
  IsPostBack = false;
  tvUsersIndex = tvPermissionsIndex = tvPermGroupsIndex = tvGroupsIndex = tvGroupMembersIndex =
      tvUserMembersIndex = -1;
  TIWServerInternalFiles::Add("IW_GFX_user", kUserImage);
  TIWServerInternalFiles::Add("IW_GFX_groups", kGroupImage);
  TIWServerInternalFiles::Add("IW_GFX_permission", kPermissionImage);
  TIWServerInternalFiles::Add("IW_GFX_userpermission", "/gfx/userpermission.gif");
}

void TIWSecDlgForm::IWAppFormRender(TObject*) {
  if (!IsPostBack) {
    RefreshUsers();
    RefreshGroups();
    RefreshPermissions();
    RefreshMembership();
    IsPostBack = true;
    FTreesReadCounts = TablesReadCounts();
  }
  UpdateButtons();
  UpdateEffectiveRights();
}

void TIWSecDlgForm::UpdateButtons() {
  TIWTreeViewItem* user = tvUsersIndex >= 0 ? tvUsers->Selected() : nullptr;
  TIWTreeViewItem* group = tvGroupsIndex >= 0 ? tvGroups->Selected() : nullptr;
  btRemove->SetEnabled(CanDeleteUser && IsTopLevel(user));
  btRemovePermission->SetEnabled(IsChild(user));
  btEditUser->SetEnabled(CanEditUser && tvUsersIndex >= 0);
  btAddPermisson->SetEnabled(tvPermissionsIndex >= 0 && tvUsersIndex >= 0);
  btRemoveGroup->SetEnabled(CanDeleteGroup && IsTopLevel(group));
  btRemovePermGroup->SetEnabled(IsChild(group));
  btEditGroup->SetEnabled(CanEditGroup && tvGroupsIndex >= 0);
  btAddPermGroup->SetEnabled(tvGroupsIndex >= 0 && tvPermGroupsIndex >= 0);
  // It deletes the user account, so it follows the same switch as Remove User.
  btRemoveMembers->SetEnabled(CanDeleteUser && tvUserMembersIndex >= 0);
  btRemovePermMembers->SetEnabled(tvGroupMembersIndex >= 0);
  btAddPermMembers->SetEnabled(tvGroupMembersIndex >= 0 && tvUserMembersIndex >= 0);
  btAddUser->SetEnabled(CanAddUser);
  btAddGroup->SetEnabled(CanAddGroup);
  for (TIWButton* close : {btClose, btCloseGroup, btCloseMembers}) close->SetEnabled(true);
}

void TIWSecDlgForm::btCloseClick(TObject*) {
  WebApplication()->ActiveForm()->Release();
}

void TIWSecDlgForm::tvUsersTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvUsers, tvUsersIndex, item);
  FRightsSubject = tvUsers;
}
void TIWSecDlgForm::tvPermissionsTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvPermissions, tvPermissionsIndex, item);
  FRightsSubject = tvPermissions;
}
void TIWSecDlgForm::tvGroupsTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvGroups, tvGroupsIndex, item);
}
void TIWSecDlgForm::tvPermGroupsTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvPermGroups, tvPermGroupsIndex, item);
}
void TIWSecDlgForm::tvGroupMembersTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvGroupMembers, tvGroupMembersIndex, item);
}
void TIWSecDlgForm::tvUserMembersTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvUserMembers, tvUserMembersIndex, item);
}

void TIWSecDlgForm::RefreshUsers() {
  ClearTree(tvUsers, tvUsersIndex);
  ClearTree(tvUserMembers, tvUserMembersIndex);
  TkavUserBindary* users = Manager()->UserBindary();
  TkavUserAccessBindary* grants = users->UserPermissions();
  TDataSet* ds = users->RequireDataSet();
  if (TreesOverModels) {
    TkavKeyedRows rows = {.Table = ds,
                          .KeyField = users->UserNameField(),
                          .FindTextField = users->FullNameField(),
                          .Image = kUserImage};
    auto userList = SharedKeyedRowsModel(rows);
    rows.FoldImages = true;
    rows.Links = grants->RequireDataSet();
    rows.HolderField = grants->UserNameField();
    rows.ValueField = grants->PermissionField();
    rows.LinkImage = kPermissionImage;
    return BindUsers(SharedKeyedRowsModel(rows), std::move(userList));
  }
  const TkavLinks granted =
      ReadLinks(grants->RequireDataSet(), grants->UserNameField(), grants->PermissionField());
  TField* name = ds->FieldByName(users->UserNameField());
  TField* fullName =
      users->FullNameField().empty() ? nullptr : ds->FieldByName(users->FullNameField());
  std::unordered_map<String, String> fullNames;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    String key = name->AsString();
    if (fullName) fullNames[key] = fullName->AsString();
    AddKeyedItem(tvUserMembers, nullptr, key, kUserImage, kiPlainOnly);
    TIWTreeViewItem* user = AddKeyedItem(tvUsers, nullptr, key, kUserImage, kiAllReferences);
    auto it = granted.ByHolder.find(key);
    if (it == granted.ByHolder.end()) continue;
    for (uint32_t permission : it->second)
      AddKeyedItem(tvUsers, user, granted.Values[permission], kPermissionImage, kiPlainOnly);
  }
  Captured(tvUsers, fullNames);
  Captured(tvUserMembers, fullNames);
}

void TIWSecDlgForm::BindUsers(std::shared_ptr<const TkavKeyedRowsModel> users,
                              std::shared_ptr<const TkavKeyedRowsModel> userList) {
  FUsersModel = users;
  FUserListModel = userList;
  tvUserMembers->SetModel(std::move(userList));
  tvUsers->SetModel(std::move(users));
  Captured(tvUsers);
  Captured(tvUserMembers);
  FUsersBasis = CurrentUsersBasis();
}

TIWSecDlgForm::TUsersBasis TIWSecDlgForm::CurrentUsersBasis() const {
  TkavUserBindary* users = Manager()->UserBindary();
  TDataSet* ds = users->RequireDataSet();
  TDataSet* grants = users->UserPermissions()->RequireDataSet();
  return {tvUsers->Model(), ds->ReadCount(), ds->RowsVersion(), grants->ReadCount(),
          grants->RowsVersion()};
}

void TIWSecDlgForm::NoteWriteStart() {
  FUsersWriteOnModels = TreesOverModels && tvUsers->Model() && CurrentUsersBasis() == FUsersBasis;
  FGroupsWriteOnModels =
      TreesOverModels && tvGroups->Model() && CurrentGroupsBasis() == FGroupsBasis;
  FMembersWriteOnModels = TreesOverModels && FMembers && CurrentMembersBasis() == FMembersBasis;
}

// The rows the tables hold now are the models' with the written row changed: nobody else's
// change was read since they were built (reading from the start brings one in, as a rebuild
// would), and the page's only other writes were the link cleaner's, which leave the written
// names without links.
bool TIWSecDlgForm::RebindUsers(const String& removed, const String& inserted,
                                std::shared_ptr<const TkavKeyedRowsModel>* members) {
  const bool onModels = std::exchange(FUsersWriteOnModels, false);
  const std::shared_ptr<const TkavKeyedRowsModel> users = FUsersModel, list = FUserListModel;
  if (!onModels || !users || users.get() != tvUsers->Model() ||
      list.get() != tvUserMembers->Model())
    return false;
  TkavUserBindary* bindary = Manager()->UserBindary();
  TkavUserAccessBindary* grants = bindary->UserPermissions();
  TDataSet* ds = bindary->RequireDataSet();
  TDataSet* links = grants->RequireDataSet();
  ds->First();
  links->First();
  if (ds->ReadCount() != FUsersBasis.UsersRead || links->ReadCount() != FUsersBasis.GrantsRead)
    return false;
  if (removed.empty() && inserted.empty()) {
    // A write elsewhere: the same models, when nothing at all was written here.
    if (CurrentUsersBasis() != FUsersBasis) return false;
    ClearTree(tvUsers, tvUsersIndex);
    ClearTree(tvUserMembers, tvUserMembersIndex);
    BindUsers(users, list);
    return true;
  }
  TkavRootChange change;
  if (!removed.empty()) {
    const std::vector<int64_t> rows = users->RootsWithKey(removed);
    if (rows.size() != 1) return false;
    change.Removed = rows[0];
  }
  if (!inserted.empty()) {
    const std::vector<int> rows = ds->MatchingRows(bindary->UserNameField(), inserted);
    if (rows.size() != 1 || (inserted != removed && !users->RootsWithKey(inserted).empty()))
      return false;
    change.Inserted = rows[0];
    change.Key = inserted;
    if (!bindary->FullNameField().empty())
      change.OtherText = ds->ValueAt(rows[0], ds->FieldByName(bindary->FullNameField())).AsString();
  }
  const int64_t expected =
      users->RowCount({}) - (change.Removed >= 0 ? 1 : 0) + (change.Inserted >= 0 ? 1 : 0);
  if (ds->RecordCount() != expected) return false;
  if (members) *members = MembersAfterUserWrite(change.Removed, change.Inserted, inserted);
  TkavRootChange listed = change;
  if (change.Inserted >= 0) {
    TField* permission = links->FieldByName(grants->PermissionField());
    for (int row : links->MatchingRows(grants->UserNameField(), inserted))
      change.Children.push_back(links->ValueAt(row, permission).AsString());
  }
  ClearTree(tvUsers, tvUsersIndex);
  ClearTree(tvUserMembers, tvUserMembersIndex);
  BindUsers(users->WithRootChanged(change), list->WithRootChanged(listed));
  return true;
}

// The groups are as they were and the membership rows changed only by the page's own write of
// the user row; the written user joins the groups its rows name.
std::shared_ptr<const TkavKeyedRowsModel> TIWSecDlgForm::MembersAfterUserWrite(int64_t removed,
                                                                               int64_t inserted,
                                                                               const String& user) {
  const bool onModels = std::exchange(FMembersWriteOnModels, false);
  if (!onModels || FMembersBasis.Users != tvUserMembers->Model()) return nullptr;
  TkavGroupBindary* groups = Manager()->GroupBindary();
  TkavGroupMembershipBindary* membership = groups->GroupMembershipBindary();
  TDataSet* links = membership->RequireDataSet();
  groups->RequireDataSet()->First();
  links->First();
  const TMembersBasis now = CurrentMembersBasis();
  if (now.GroupsRead != FMembersBasis.GroupsRead ||
      now.GroupsVersion != FMembersBasis.GroupsVersion ||
      now.MembershipRead != FMembersBasis.MembershipRead)
    return nullptr;
  std::vector<String> holders;
  if (inserted >= 0) {
    TField* group = links->FieldByName(membership->GroupNameField());
    for (int row : links->MatchingRows(membership->UserNameField(), user))
      holders.push_back(links->ValueAt(row, group).AsString());
  }
  return FMembers->WithMemberRowChanged(removed, inserted, user, holders);
}

void TIWSecDlgForm::RefreshGroups() {
  ClearTree(tvGroups, tvGroupsIndex);
  ClearTree(tvGroupMembers, tvGroupMembersIndex);
  FGroupDescriptions.clear();
  TkavGroupBindary* groups = Manager()->GroupBindary();
  TkavGroupAccessBindary* grants = groups->GroupPermissions();
  if (TreesOverModels) {
    TkavKeyedRows rows = GroupRows();
    // The members come with RefreshMembership, over the users tree's rows.
    tvGroupMembers->SetModel(SharedKeyedRowsModel(rows));
    rows.Links = grants->RequireDataSet();
    rows.HolderField = grants->GroupNameField();
    rows.ValueField = grants->PermissionField();
    rows.LinkImage = kPermissionImage;
    FGroupsModel = SharedKeyedRowsModel(rows);
    tvGroups->SetModel(FGroupsModel);
    Captured(tvGroups);
    FGroupsBasis = CurrentGroupsBasis();
    return;
  }
  const TkavLinks granted =
      ReadLinks(grants->RequireDataSet(), grants->GroupNameField(), grants->PermissionField());
  TDataSet* ds = groups->RequireDataSet();
  TField* name = ds->FieldByName(groups->GroupNameField());
  TField* description = groups->GroupDescriptionField().empty()
                            ? nullptr
                            : ds->FieldByName(groups->GroupDescriptionField());
  for (ds->First(); !ds->Eof(); ds->Next()) {
    String key = name->AsString();
    if (description) FGroupDescriptions[key] = description->AsString();
    AddKeyedItem(tvGroupMembers, nullptr, key, kGroupImage, kiAllReferences);
    TIWTreeViewItem* group = AddKeyedItem(tvGroups, nullptr, key, kGroupImage, kiAllReferences);
    auto it = granted.ByHolder.find(key);
    if (it == granted.ByHolder.end()) continue;
    for (uint32_t permission : it->second)
      AddKeyedItem(tvGroups, group, granted.Values[permission], kPermissionImage, kiPlainOnly);
  }
  Captured(tvGroups, FGroupDescriptions);
}

TIWSecDlgForm::TGroupsBasis TIWSecDlgForm::CurrentGroupsBasis() const {
  TkavGroupBindary* groups = Manager()->GroupBindary();
  TDataSet* ds = groups->RequireDataSet();
  TDataSet* grants = groups->GroupPermissions()->RequireDataSet();
  return {tvGroups->Model(), ds->ReadCount(), ds->RowsVersion(), grants->ReadCount(),
          grants->RowsVersion()};
}

// As RebindUsers; the Membership tree's groups are the groups tree's rows.
bool TIWSecDlgForm::RebindGroups(const String& removed, const String& inserted,
                                 std::shared_ptr<const TkavKeyedRowsModel>* members) {
  const bool onModels = std::exchange(FGroupsWriteOnModels, false);
  const std::shared_ptr<const TkavKeyedRowsModel> groups = FGroupsModel;
  if (!onModels || !groups || groups.get() != tvGroups->Model()) return false;
  TkavGroupBindary* bindary = Manager()->GroupBindary();
  TkavGroupAccessBindary* grants = bindary->GroupPermissions();
  TDataSet* ds = bindary->RequireDataSet();
  TDataSet* links = grants->RequireDataSet();
  ds->First();
  links->First();
  if (ds->ReadCount() != FGroupsBasis.GroupsRead || links->ReadCount() != FGroupsBasis.GrantsRead)
    return false;
  TkavRootChange change;
  if (removed.empty() && inserted.empty()) {
    if (CurrentGroupsBasis() != FGroupsBasis) return false;
  } else {
    if (!removed.empty()) {
      const std::vector<int64_t> rows = groups->RootsWithKey(removed);
      if (rows.size() != 1) return false;
      change.Removed = rows[0];
    }
    if (!inserted.empty()) {
      const std::vector<int> rows = ds->MatchingRows(bindary->GroupNameField(), inserted);
      if (rows.size() != 1 || (inserted != removed && !groups->RootsWithKey(inserted).empty()))
        return false;
      change.Inserted = rows[0];
      change.Key = inserted;
      if (!bindary->GroupDescriptionField().empty())
        change.OtherText =
            ds->ValueAt(rows[0], ds->FieldByName(bindary->GroupDescriptionField())).AsString();
    }
    const int64_t expected =
        groups->RowCount({}) - (change.Removed >= 0 ? 1 : 0) + (change.Inserted >= 0 ? 1 : 0);
    if (ds->RecordCount() != expected) return false;
  }
  if (members) *members = MembersAfterGroupWrite(change);
  std::shared_ptr<const TkavKeyedRowsModel> changed = groups;
  if (change.Removed >= 0 || change.Inserted >= 0) {
    if (change.Inserted >= 0) {
      TField* permission = links->FieldByName(grants->PermissionField());
      for (int row : links->MatchingRows(grants->GroupNameField(), inserted))
        change.Children.push_back(links->ValueAt(row, permission).AsString());
    }
    changed = groups->WithRootChanged(change);
  }
  ClearTree(tvGroups, tvGroupsIndex);
  ClearTree(tvGroupMembers, tvGroupMembersIndex);
  FGroupsModel = changed;
  tvGroups->SetModel(std::move(changed));
  Captured(tvGroups);
  FGroupsBasis = CurrentGroupsBasis();
  return true;
}

// The users are as they were and the membership rows changed only by the page's own write of
// the group row; the written group's members are the users its rows name.
std::shared_ptr<const TkavKeyedRowsModel> TIWSecDlgForm::MembersAfterGroupWrite(
    TkavRootChange change) {
  const bool onModels = std::exchange(FMembersWriteOnModels, false);
  if (!onModels || !FUserListModel || FMembersBasis.Users != FUserListModel.get() ||
      FUserListModel.get() != tvUserMembers->Model())
    return nullptr;
  TkavGroupMembershipBindary* membership = Manager()->GroupBindary()->GroupMembershipBindary();
  TDataSet* links = membership->RequireDataSet();
  links->First();
  const TMembersBasis now = CurrentMembersBasis();
  if (now.GroupsRead != FMembersBasis.GroupsRead ||
      now.MembershipRead != FMembersBasis.MembershipRead)
    return nullptr;
  if (change.Removed < 0 && change.Inserted < 0) return now == FMembersBasis ? FMembers : nullptr;
  if (change.Inserted >= 0) {
    TField* user = links->FieldByName(membership->UserNameField());
    for (int row : links->MatchingRows(membership->GroupNameField(), change.Key))
      for (int64_t member : FUserListModel->RootsWithKey(links->ValueAt(row, user).AsString()))
        change.MemberRows.push_back(member);
    std::sort(change.MemberRows.begin(), change.MemberRows.end());
    change.MemberRows.erase(std::unique(change.MemberRows.begin(), change.MemberRows.end()),
                            change.MemberRows.end());
  }
  return FMembers->WithRootChanged(change, FUserListModel.get());
}

TkavKeyedRows TIWSecDlgForm::GroupRows() const {
  TkavGroupBindary* groups = Manager()->GroupBindary();
  return {.Table = groups->RequireDataSet(),
          .KeyField = groups->GroupNameField(),
          .FindTextField = groups->GroupDescriptionField(),
          .Image = kGroupImage,
          .FoldImages = true};
}

void TIWSecDlgForm::RefreshPermissions() {
  ClearTree(tvPermissions, tvPermissionsIndex);
  ClearTree(tvPermGroups, tvPermGroupsIndex);
  TkavPermissionBindary* permissions = Manager()->PermissionBindary();
  TDataSet* ds = permissions->RequireDataSet();
  if (TreesOverModels) {
    // One model for both lists: they show the same rows alike.
    auto model = SharedKeyedRowsModel(
        {.Table = ds, .KeyField = permissions->PermissionNameField(), .Image = kPermissionImage});
    tvPermissions->SetModel(model);
    tvPermGroups->SetModel(model);
  } else {
    TField* name = ds->FieldByName(permissions->PermissionNameField());
    for (ds->First(); !ds->Eof(); ds->Next()) {
      AddKeyedItem(tvPermissions, nullptr, name->AsString(), kPermissionImage, kiPlainOnly);
      AddKeyedItem(tvPermGroups, nullptr, name->AsString(), kPermissionImage, kiPlainOnly);
    }
  }
  Captured(tvPermissions);
  Captured(tvPermGroups);
}

// Runs after RefreshGroups, on the whole group list; the users come from the whole user list,
// whatever its find box shows.
void TIWSecDlgForm::RefreshMembership() {
  FMembers = nullptr;
  if (!TreesOverModels) {
    AddMembers();
  } else if (const auto* users = dynamic_cast<const TkavKeyedRowsModel*>(tvUserMembers->Model())) {
    TkavGroupMembershipBindary* membership = Manager()->GroupBindary()->GroupMembershipBindary();
    TkavKeyedRows rows = GroupRows();
    rows.Links = membership->RequireDataSet();
    rows.HolderField = membership->GroupNameField();
    rows.ValueField = membership->UserNameField();
    rows.LinkImage = kUserImage;
    rows.Members = users;
    return BindMembers(SharedKeyedRowsModel(rows));
  }
  Captured(tvGroupMembers, FGroupDescriptions);
}

void TIWSecDlgForm::BindMembers(std::shared_ptr<const TkavKeyedRowsModel> members) {
  ClearSelection(tvGroupMembers, tvGroupMembersIndex);
  tvGroupMembers->SetModel(members);
  FMembers = std::move(members);
  FMembersBasis = CurrentMembersBasis();
  Captured(tvGroupMembers, FGroupDescriptions);
}

TIWSecDlgForm::TMembersBasis TIWSecDlgForm::CurrentMembersBasis() const {
  TDataSet* groups = Manager()->GroupBindary()->RequireDataSet();
  TDataSet* membership = Manager()->GroupBindary()->GroupMembershipBindary()->RequireDataSet();
  return {tvUserMembers->Model(), groups->ReadCount(), groups->RowsVersion(),
          membership->ReadCount(), membership->RowsVersion()};
}

// The page's own write to the membership rows is the only change since FMembers was made from
// them: nothing else was read (another program's rows are read by the write's locate) or
// written.
bool TIWSecDlgForm::OnlyOwnMembershipWrite(const TMembersBasis& before) const {
  TMembersBasis expected = FMembersBasis;
  ++expected.MembershipVersion;
  return FMembers && before == FMembersBasis && CurrentMembersBasis() == expected;
}

// ... and no row of the pair it deleted is left.
bool TIWSecDlgForm::OnlyMemberRemoved(const TMembersBasis& before, const String& user,
                                      const String& group) const {
  TkavGroupMembershipBindary* membership = Manager()->GroupBindary()->GroupMembershipBindary();
  return OnlyOwnMembershipWrite(before) &&
         membership->RequireDataSet()
             ->MatchingRows(membership->UserNameField() + ";" + membership->GroupNameField(),
                            VarArrayOf({user, group}))
             .empty();
}

// A row counts only when its names equal a user item's and a group item's keys exactly; each
// group's members follow the users table's order, a user listed twice there shows twice.
void TIWSecDlgForm::AddMembers() {
  // Members added below lie beyond this count and are not visited.
  TIWTreeViewItems* groupItems = tvGroupMembers->Items();
  TIWTreeViewItems* userItems = tvUserMembers->Items();
  const int groupCount = groupItems->Count();
  if (groupCount == 0 || userItems->Count() == 0) return;
  // The items are not changed while their keys are viewed.
  auto keysOf = [](TIWTreeViewItems* items) {
    return KeyPositions(items->Count(), [items](int at) { return items->Items(at)->Key(); });
  };
  TkavGroupMembershipBindary* membership = Manager()->GroupBindary()->GroupMembershipBindary();
  std::vector<std::vector<int>> members = MemberPositions(
      membership->RequireDataSet(), membership->GroupNameField(), membership->UserNameField(),
      keysOf(groupItems), groupCount, keysOf(userItems));
  for (int g = 0; g < groupCount; ++g) {
    TIWTreeViewItem* group = groupItems->Items(g);
    for (int u : members[static_cast<size_t>(g)])
      AddKeyedItem(tvGroupMembers, group, ItemKey(userItems->Items(u)), kUserImage, kiPlainOnly);
  }
}

TIWSecDlgForm::THolderTab TIWSecDlgForm::UsersTab() {
  TkavUserBindary* users = Manager()->UserBindary();
  return {.Users = true,
          .Holders = tvUsers,
          .HoldersIndex = tvUsersIndex,
          .Permissions = tvPermissions,
          .Table = users,
          .Grants = users->UserPermissions(),
          .Kind = "user",
          .Noun = "",
          .RemovalOf = TkavRemoval::OfUser,
          .RemovalOfGrant = TkavRemoval::OfUserGrant,
          .Added = FOnUserAdded,
          .Edited = FOnUserEdited,
          .Deleted = FOnUserDeleted};
}

TIWSecDlgForm::THolderTab TIWSecDlgForm::GroupsTab() {
  TkavGroupBindary* groups = Manager()->GroupBindary();
  return {.Users = false,
          .Holders = tvGroups,
          .HoldersIndex = tvGroupsIndex,
          .Permissions = tvPermGroups,
          .Table = groups,
          .Grants = groups->GroupPermissions(),
          .Kind = "group",
          .Noun = "group ",
          .RemovalOf = TkavRemoval::OfGroup,
          .RemovalOfGrant = TkavRemoval::OfGroupGrant,
          .Added = FOnGroupAdded,
          .Edited = FOnGroupEdited,
          .Deleted = FOnGroupDeleted};
}

void TIWSecDlgForm::GrantSelected(const THolderTab& tab) {
  TIWTreeViewItem* permission = tab.Permissions->Selected();
  TIWTreeViewItem* selected = tab.Holders->Selected();
  if (!permission || !selected) return;
  TIWTreeViewItem* holder = RootOf(selected);
  const String name = ItemKey(holder), granted = ItemKey(permission);
  if (!tab.Table->Locate(name)) return;
  if (!tab.Grants->Grant(name, granted))
    return Status("Nothing changed: " + tab.Noun + name + " already holds " + granted + ".");
  ShowAdded(tab.Holders, tab.HoldersIndex,
            AddKeyedItem(tab.Holders, holder, granted, kPermissionImage, kiPlainOnly));
  Status("Granted " + granted + " to " + tab.Noun + name + ".");
}

void TIWSecDlgForm::RevokeSelected(const THolderTab& tab) {
  TIWTreeViewItem* selected = tab.Holders->Selected();
  if (!IsChild(selected)) return;
  const String holder = ItemKey(selected->Parent()), permission = ItemKey(selected);
  if (!tab.Table->Locate(holder)) return;
  RefuseLockout(tab.RemovalOfGrant(holder, permission));
  if (!tab.Grants->Revoke(holder, permission)) return;
  Status("Revoked " + permission + " from " + tab.Noun + holder + ".");
  ClearSelection(tab.Holders, tab.HoldersIndex);
  selected->Free();
}

void TIWSecDlgForm::RemoveHolder(const THolderTab& tab, TIWTreeViewItem* selected) {
  const String holder = ItemKey(selected);
  NoteWriteStart();
  if (tab.Users) RefuseSelfRemoval(holder);
  RefuseLockout(tab.RemovalOf(holder));
  // Every permission shown under the holder goes: one revoke per permission, not per tree item.
  for (const String& permission : ChildKeys(selected)) tab.Grants->Revoke(holder, permission);
  if (tab.Table->Locate(holder)) {
    TDataSet* ds = tab.Table->RequireDataSet();
    ds->Edit();
    ds->Delete();
    Status("Removed " + tab.Kind + " " + holder + ".");
    tab.Deleted(this, holder);
  }
  ClearSelection(tab.Holders, tab.HoldersIndex);
  if (tab.Users) {
    if (!RebindUsers(holder, {})) RefreshUsers();
    return;
  }
  RefreshGroups();
  RefreshMembership();
}

void TIWSecDlgForm::SubPagePosted(const THolderTab& tab, const String& name, bool added) {
  // The other tab's trees are re-bound to the same models.
  const String removed = added ? String() : FEditedHolder;
  const bool users = tab.Users;
  std::shared_ptr<const TkavKeyedRowsModel> members;
  if (!RebindUsers(users ? removed : String(), users ? name : String(), users ? &members : nullptr))
    RefreshUsers();
  if (!RebindGroups(users ? String() : removed, users ? String() : name,
                    users ? nullptr : &members))
    RefreshGroups();
  if (members)
    BindMembers(std::move(members));
  else
    RefreshMembership();
  SelectKey(tab.Holders, tab.HoldersIndex, name);
  Status((added ? "Added " : "Saved ") + tab.Kind + " " + name + ".");
  (added ? tab.Added : tab.Edited)(this, name);
}

void TIWSecDlgForm::btAddPermissonClick(TObject*) {
  GrantSelected(UsersTab());
}

void TIWSecDlgForm::btRemovePermissionClick(TObject*) {
  RevokeSelected(UsersTab());
}

void TIWSecDlgForm::btRemoveClick(TObject*) {
  if (TIWTreeViewItem* selected = tvUsers->Selected(); IsTopLevel(selected))
    RemoveHolder(UsersTab(), selected);
}

void TIWSecDlgForm::RefuseSelfRemoval(const String& user) const {
  if (ProtectSignedInUser && user == Manager()->SignedInUser())
    throw EkavSecurityError("You cannot remove your own account. Nothing was changed.");
}

void TIWSecDlgForm::RefuseLockout(const TkavRemoval& removal) const {
  if (ProtectSignedInUser) kav::RefuseLockout(Manager(), ProtectedPermissions, removal);
}

void TIWSecDlgForm::GuardSubPage(TIWAppForm* page) {
  TkavPermissionGuard::Guard(page, Manager(), RequiredPermission, this);
}

TIWEditUserForm* TIWSecDlgForm::NewUserPage() {
  TkavUserBindary* users = Manager()->UserBindary();
  auto* page = TIWAppForm::Create<TIWEditUserForm>();
  GuardSubPage(page);
  page->edUserName->SetDataField(users->UserNameField());
  page->edFullName->SetDataField(users->FullNameField());
  page->edPassword->SetDataField(users->PasswordField());
  page->lbAccessCount->SetDataField(users->AccessCountField());
  page->lbCreatedDate->SetDataField(users->CreatedDateField());
  page->lbLastAccess->SetDataField(users->LastAccessField());
  page->cbEnabled->SetDataField(users->EnabledField());
  page->dsUsers->SetDataSet(users->RequireDataSet());
  page->PasswordCost = Manager()->PasswordCost();
  page->ShowFeedback = ShowFeedback;
  page->OnChange().Set([this](TObject* s, const String& name) { RefreshFromUserSubForm(s, name); },
                       "RefreshFromUserSubForm");
  if (UsePasswordPolicy) {
    page->CheckNewPassword = [this](const String& password, const String& user,
                                    const String& fullName) {
      return Manager()->CheckNewPassword(password, user, fullName);
    };
    page->OfferTemporaryPassword(users->MustChangePasswordField());
  }
  return page;
}

void TIWSecDlgForm::btAddUserClick(TObject*) {
  TkavUserBindary* users = Manager()->UserBindary();
  TDataSet* ds = users->RequireDataSet();
  TIWEditUserForm* page = NewUserPage();
  ds->Append();
  // A field-name setting that names no column must not leave half a user behind.
  try {
    auto setDefault = [ds](const String& field, const Variant& value) {
      if (!field.empty()) ds->FieldByName(field)->SetValue(value);
    };
    setDefault(users->AccessCountField(), 0);
    setDefault(users->CreatedDateField(), Date());
    setDefault(users->CreatedTimeField(), Time());
    if (!users->EnabledField().empty()) {
      TField* enabled = ds->FieldByName(users->EnabledField());
      enabled->SetValue(enabled->DataType() == ftBoolean ? Variant(true) : Variant(1));
    }
  } catch (...) {
    ds->Cancel();
    page->Release();
    throw;
  }
  FUserState = userAdd;
  NoteWriteStart();
  page->Show();
}

void TIWSecDlgForm::btEditUserClick(TObject*) {
  TIWTreeViewItem* selected = tvUsers->Selected();
  if (!selected) return;
  const String user = ItemKey(RootOf(selected));
  if (!Manager()->UserBindary()->Locate(user)) return;
  TIWEditUserForm* page = NewUserPage();
  page->CheckBeforePost = [this, user] { RefuseLockoutByUserEdit(user); };
  if (ShowUserPicture) page->ShowUserPicture(Manager(), user);
  FUserState = userEdit;
  FEditedHolder = user;
  NoteWriteStart();
  Manager()->UserBindary()->RequireDataSet()->Edit();
  page->ShowSecondStep(Manager(), user);
  page->Show();
}

// A rename takes the old name's grants and memberships away (the link cleaner drops them), and
// a disabled user holds nothing: either counts as removing the user.
void TIWSecDlgForm::RefuseLockoutByUserEdit(const String& user) const {
  TkavUserBindary* users = Manager()->UserBindary();
  TDataSet* ds = users->RequireDataSet();
  bool renamed = ds->FieldByName(users->UserNameField())->AsString() != user;
  bool disabled = !users->EnabledField().empty() &&
                  !IsEnabledValue(ds->FieldByName(users->EnabledField())->Value());
  if (renamed || disabled) RefuseLockout(TkavRemoval::OfUser(user));
}

void TIWSecDlgForm::RefreshFromUserSubForm(TObject*, const String& userName) {
  SubPagePosted(UsersTab(), userName, FUserState == userAdd);
}

void TIWSecDlgForm::btAddPermGroupClick(TObject*) {
  GrantSelected(GroupsTab());
}

// A group selected is removed; a permission selected is revoked from its group.
void TIWSecDlgForm::btRemovePermGroupClick(TObject*) {
  TIWTreeViewItem* selected = tvGroups->Selected();
  if (!selected) return;
  if (!selected->Parent()) return RemoveHolder(GroupsTab(), selected);
  RevokeSelected(GroupsTab());
}

TIWEditGroupForm* TIWSecDlgForm::NewGroupPage() {
  TkavGroupBindary* groups = Manager()->GroupBindary();
  auto* page = TIWAppForm::Create<TIWEditGroupForm>();
  GuardSubPage(page);
  page->edGroupName->SetDataField(groups->GroupNameField());
  page->edGroupDescription->SetDataField(groups->GroupDescriptionField());
  page->dsGroups->SetDataSet(groups->RequireDataSet());
  page->ShowFeedback = ShowFeedback;
  page->OnChange().Set([this](TObject* s, const String& name) { RefreshFromGroupSubForm(s, name); },
                       "RefreshFromGroupSubForm");
  return page;
}

void TIWSecDlgForm::btAddGroupClick(TObject*) {
  TDataSet* ds = Manager()->GroupBindary()->RequireDataSet();
  TIWEditGroupForm* page = NewGroupPage();
  ds->Append();
  FGroupState = groupAdd;
  NoteWriteStart();
  page->Show();
}

// A permission of a group selected edits that group, as Edit User does for users.
void TIWSecDlgForm::btEditGroupClick(TObject*) {
  TIWTreeViewItem* selected = tvGroups->Selected();
  if (!selected) return;
  const String group = ItemKey(RootOf(selected));
  if (!Manager()->GroupBindary()->Locate(group)) return;
  TIWEditGroupForm* page = NewGroupPage();
  page->CheckBeforePost = [this, group] { RefuseLockoutByGroupEdit(group); };
  Manager()->GroupBindary()->RequireDataSet()->Edit();
  FGroupState = groupEdit;
  FEditedHolder = group;
  NoteWriteStart();
  page->Show();
}

// A rename takes the old name's grants and memberships away, as removing the group would.
void TIWSecDlgForm::RefuseLockoutByGroupEdit(const String& group) const {
  TkavGroupBindary* groups = Manager()->GroupBindary();
  TDataSet* ds = groups->RequireDataSet();
  if (ds->FieldByName(groups->GroupNameField())->AsString() != group)
    RefuseLockout(TkavRemoval::OfGroup(group));
}

void TIWSecDlgForm::RefreshFromGroupSubForm(TObject*, const String& groupName) {
  SubPagePosted(GroupsTab(), groupName, FGroupState == groupAdd);
}

void TIWSecDlgForm::btAddPermMembersClick(TObject*) {
  TIWTreeViewItem* user = tvUserMembers->Selected();
  TIWTreeViewItem* selected = tvGroupMembers->Selected();
  if (!user || !selected) return;
  TIWTreeViewItem* group = RootOf(selected);
  TkavGroupBindary* groups = Manager()->GroupBindary();
  if (!groups->Locate(ItemKey(group))) return;
  const TMembersBasis before = CurrentMembersBasis();
  if (!groups->GroupMembershipBindary()->AddMember(ItemKey(user), ItemKey(group)))
    return Status("Nothing changed: " + ItemKey(user) + " is already in " + ItemKey(group) + ".");
  // The tree shows the new member as an item of its own; FMembers follows the rows.
  const auto* users = dynamic_cast<const TkavKeyedRowsModel*>(tvUserMembers->Model());
  if (users && OnlyOwnMembershipWrite(before)) {
    FMembers = FMembers->WithMember(ItemKey(group), *users, ItemKey(user));
    FMembersBasis = CurrentMembersBasis();
  } else {
    FMembers = nullptr;
  }
  ShowAdded(tvGroupMembers, tvGroupMembersIndex,
            AddKeyedItem(tvGroupMembers, group, ItemKey(user), kUserImage, kiPlainOnly));
  Status("Added " + ItemKey(user) + " to " + ItemKey(group) + ".");
}

void TIWSecDlgForm::btRemovePermMembersClick(TObject*) {
  TIWTreeViewItem* member = tvGroupMembers->Selected();
  if (!IsChild(member)) return;
  const String user = ItemKey(member), group = ItemKey(member->Parent());
  RefuseLockout(TkavRemoval::OfMembership(user, group));
  const TMembersBasis before = CurrentMembersBasis();
  const bool removed =
      Manager()->GroupBindary()->GroupMembershipBindary()->RemoveMember(user, group);
  if (removed) Status("Removed " + user + " from " + group + ".");
  RefreshGroups();
  if (TreesOverModels && removed && OnlyMemberRemoved(before, user, group))
    return BindMembers(FMembers->WithoutChild(group, user));
  RefreshMembership();
}

void TIWSecDlgForm::btRemoveMembersClick(TObject*) {
  TIWTreeViewItem* user = tvUserMembers->Selected();
  if (!user) return;
  const String name = ItemKey(user);
  RefuseSelfRemoval(name);
  RefuseLockout(TkavRemoval::OfUser(name));
  NoteWriteStart();
  TkavUserBindary* users = Manager()->UserBindary();
  if (!users->Locate(name)) return;
  TDataSet* ds = users->RequireDataSet();
  ds->Edit();
  ds->Delete();
  Status("Removed user " + name + ".");
  if (!RebindUsers(name, {})) RefreshUsers();
}

void RegisterIWSecDlgForm() {
  using F = TIWSecDlgForm;
  RegisterClass<F>()
      .Handler("IWAppFormCreate", &F::IWAppFormCreate)
      .Handler("IWAppFormRender", &F::IWAppFormRender)
      .Handler("btCloseClick", &F::btCloseClick)
      .Handler("tvUsersTreeItemClick", &F::tvUsersTreeItemClick)
      .Handler("tvPermissionsTreeItemClick", &F::tvPermissionsTreeItemClick)
      .Handler("tvGroupsTreeItemClick", &F::tvGroupsTreeItemClick)
      .Handler("tvPermGroupsTreeItemClick", &F::tvPermGroupsTreeItemClick)
      .Handler("tvGroupMembersTreeItemClick", &F::tvGroupMembersTreeItemClick)
      .Handler("tvUserMembersTreeItemClick", &F::tvUserMembersTreeItemClick)
      .Handler("btAddPermissonClick", &F::btAddPermissonClick)
      .Handler("btRemovePermissionClick", &F::btRemovePermissionClick)
      .Handler("btRemoveClick", &F::btRemoveClick)
      .Handler("btAddUserClick", &F::btAddUserClick)
      .Handler("btEditUserClick", &F::btEditUserClick)
      .Handler("btAddPermGroupClick", &F::btAddPermGroupClick)
      .Handler("btRemovePermGroupClick", &F::btRemovePermGroupClick)
      .Handler("btAddGroupClick", &F::btAddGroupClick)
      .Handler("btEditGroupClick", &F::btEditGroupClick)
      .Handler("btAddPermMembersClick", &F::btAddPermMembersClick)
      .Handler("btRemovePermMembersClick", &F::btRemovePermMembersClick)
      .Handler("btRemoveMembersClick", &F::btRemoveMembersClick)
      .Handler("btLockoutsClick", &F::btLockoutsClick);
}

}  // namespace kav
