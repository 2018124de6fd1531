// The security administration page driven through the test client, as a browser drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/Resources.h>
#include <kav/runtime/uIWKeyedTree.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
struct SecDlgPage : ::testing::Test, TPageFixture {
  void SetUp() override {
    for (const char* u : {"alice", "Bob", "<carol & co>"}) db.AddUser(u);
    for (const char* g : {"Staff", "Admins"}) db.AddGroup(g);
    for (const char* p : {"Reports", "Billing", "Audit"}) db.AddPermission(p);
    TkavSecurityManager* m = db.Manager();
    m->UserBindary()->UserPermissions()->Grant("Bob", "Billing");
    m->UserBindary()->UserPermissions()->Grant("alice", "Audit");
    m->UserBindary()->UserPermissions()->Grant("alice", "Reports");
    db.Append(kavUserPermissions, {{"UserName", "bob"}, {"Permission", "Reports"}});  // other case
    m->GroupBindary()->GroupPermissions()->Grant("Admins", "Audit");
    m->GroupBindary()->GroupMembershipBindary()->AddMember("Bob", "Admins");
    m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Admins");
    Host()->SecurityDlg->SetSecurityManager(m);
  }
  void Open() {
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");
  }
  TIWSecDlgForm* Page() const { return As<TIWSecDlgForm>(client.ActiveForm()); }
  // The keys of a tree's shown items, children indented by two spaces.
  static std::vector<String> Keys(TIWTreeView* tree) {
    std::vector<String> keys;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
      TIWTreeViewItem* item = tree->Items()->Items(i);
      if (item->Shown()) keys.push_back((item->Parent() ? "  " : "") + ItemKey(item));
    }
    return keys;
  }
  int IndexOf(TIWTreeView* tree, const String& key, bool child = false) {
    for (int i = 0; i < tree->Items()->Count(); ++i) {
      TIWTreeViewItem* item = tree->Items()->Items(i);
      if (item->Shown() && ItemKey(item) == key && (item->Parent() != nullptr) == child) return i;
    }
    ADD_FAILURE() << "no item " << key;
    return -1;
  }
  void Select(TIWTreeView* tree, const String& key, bool child = false) {
    ASSERT_EQ(client.ClickItem(tree->Name(), IndexOf(tree, key, child)), 200);
  }
  // The top-level items of a tree in order, each followed by its children indented.
  static std::vector<String> Nested(TIWTreeView* tree) {
    std::vector<String> shown;
    TIWTreeViewItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TIWTreeViewItem* top = items->Items(i);
      if (top->Parent()) continue;
      shown.push_back(ItemKey(top));
      for (TIWTreeViewItem* child : top->Children()) shown.push_back("  " + ItemKey(child));
    }
    return shown;
  }
  std::map<String, bool> Enabled() {
    std::map<String, bool> states;
    for (TIWButton* b :
         {Page()->btRemove, Page()->btRemovePermission, Page()->btEditUser, Page()->btAddPermisson,
          Page()->btRemoveGroup, Page()->btRemovePermGroup, Page()->btEditGroup,
          Page()->btAddPermGroup, Page()->btRemoveMembers, Page()->btRemovePermMembers,
          Page()->btAddPermMembers, Page()->btAddUser, Page()->btAddGroup})
      if (b->Enabled()) states[b->Name()] = true;
    return states;
  }
};
}  // namespace

TEST_F(SecDlgPage, FirstRenderFillsEveryTree) {
  Open();
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvUsers),
            (V{"alice", "  Audit", "  Reports", "Bob", "  Billing", "<carol & co>"}));
  EXPECT_EQ(Keys(Page()->tvUserMembers), (V{"alice", "Bob", "<carol & co>"}));
  EXPECT_EQ(Keys(Page()->tvPermissions), (V{"Reports", "Billing", "Audit"}));
  EXPECT_EQ(Keys(Page()->tvPermGroups), Keys(Page()->tvPermissions));
  EXPECT_EQ(Keys(Page()->tvGroups), (V{"Staff", "Admins", "  Audit"}));
  // Members in the order of the users table, not of the membership rows.
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Staff", "Admins", "  alice", "  Bob"}));
  EXPECT_EQ(Enabled(), (std::map<String, bool>{{"btAddUser", true}, {"btAddGroup", true}}));
  TIWTreeViewItem* bob = Page()->tvUsers->Items()->Items(3);
  EXPECT_EQ(bob->Image(), "/gfx/user.gif");
  EXPECT_EQ(bob->ImageFolded(), "/gfx/user.gif");
  TIWTreeViewItem* billing = Page()->tvUsers->Items()->Items(4);
  EXPECT_EQ(billing->Image(), "/gfx/permission.gif");
  EXPECT_EQ(billing->ImageFolded(), "");
  EXPECT_EQ(Page()->tvUserMembers->Items()->Items(0)->ImageFolded(), "");
  TIWTreeViewItem* admins = Page()->tvGroupMembers->Items()->Items(1);
  EXPECT_EQ(admins->ImageFolded(), "/gfx/groups.gif");
  EXPECT_EQ(admins->ImageUnfolded(), "/gfx/groups.gif");
  EXPECT_EQ(Page()->tvGroupMembers->Items()->Items(2)->Image(), "/gfx/user.gif");
  EXPECT_EQ(Page()->tvGroupMembers->Items()->Items(2)->ImageFolded(), "");
  EXPECT_EQ(Page()->tabPermissions->ActivePage(), 0);
  EXPECT_EQ(Page()->Title(), "Security Settings");
  EXPECT_THAT(client.Html(), HasSubstr("&lt;carol &amp; co&gt;"));
}

// Members are found in one pass over the membership rows; the result must be what a locate per
// (group, user) pair finds: exact-case names only, rows naming a missing user or group left out,
// members in the users table's order whatever the order of the rows.
TEST_F(SecDlgPage, MembersMatchALocatePerGroupAndUser) {
  db.AddUser("bob");  // a case variant of Bob, after him in the users table
  for (auto [user, group] : {std::pair{"bob", "Staff"},
                             {"BOB", "Admins"},    // no such user
                             {"dave", "Staff"},    // no such user
                             {"alice", "Nobody"},  // no such group
                             {"<carol & co>", "Staff"}})
    db.Append(kavGroupMembership, {{"UserName", user}, {"GroupName", group}});
  Open();
  std::vector<String> expected;
  TkavGroupMembershipBindary* members = db.Manager()->GroupBindary()->GroupMembershipBindary();
  for (const String& group : Keys(Page()->tvGroups)) {
    if (group.starts_with(" ")) continue;
    expected.push_back(group);
    for (const String& user : Keys(Page()->tvUserMembers))
      if (members->Locate(VarArrayOf({user, group}))) expected.push_back("  " + user);
  }
  EXPECT_EQ(expected, (std::vector<String>{"Staff", "  <carol & co>", "  bob", "Admins", "  alice",
                                           "  Bob"}));
  // The tree lists the group items first, then the members group by group.
  std::vector<String> shown;
  TIWTreeViewItems* items = Page()->tvGroupMembers->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TIWTreeViewItem* group = items->Items(i);
    if (group->Parent()) continue;
    shown.push_back(ItemKey(group));
    for (TIWTreeViewItem* member : group->Children()) shown.push_back("  " + ItemKey(member));
  }
  EXPECT_EQ(shown, expected);
}

// Another program's write to any of the six tables shows when the page is next built; each case
// adds to what the ones before it wrote.
TEST_F(SecDlgPage, AnotherProgramsWriteToAnyTableShowsAtTheNextBuild) {
  using V = std::vector<String>;
  struct {
    const char* sql;
    TIWTreeView* TIWSecDlgForm::*tree;
    V keys;
  } cases[] = {
      {"INSERT INTO Users (UserName) VALUES ('dora')",
       &TIWSecDlgForm::tvUsers,
       {"alice", "  Audit", "  Reports", "Bob", "  Billing", "<carol & co>", "dora"}},
      {"INSERT INTO UserPermissions (UserName, Permission) VALUES ('alice', 'Billing')",
       &TIWSecDlgForm::tvUsers,
       {"alice", "  Audit", "  Reports", "  Billing", "Bob", "  Billing", "<carol & co>", "dora"}},
      {"INSERT INTO Groups (GroupName) VALUES ('Sales')",
       &TIWSecDlgForm::tvGroups,
       {"Staff", "Admins", "  Audit", "Sales"}},
      {"INSERT INTO GroupPermissions (GroupName, Permission) VALUES ('Staff', 'Reports')",
       &TIWSecDlgForm::tvGroups,
       {"Staff", "  Reports", "Admins", "  Audit", "Sales"}},
      {"INSERT INTO GroupMembership (UserName, GroupName) VALUES ('<carol & co>', 'Staff')",
       &TIWSecDlgForm::tvGroupMembers,
       {"Staff", "Admins", "Sales", "  <carol & co>", "  alice", "  Bob"}},
      {"INSERT INTO Permissions (Permission) VALUES ('Payroll')",
       &TIWSecDlgForm::tvPermissions,
       {"Reports", "Billing", "Audit", "Payroll"}},
  };
  for (auto& c : cases) {
    Open();  // every table read and current
    ASSERT_EQ(client.Click("btClose"), 200);
    String shell = "sqlite3 '" + db.FileName() + "' \"" + c.sql + "\"";
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    Open();
    EXPECT_EQ(Keys(Page()->*c.tree), c.keys) << c.sql;
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

TEST_F(SecDlgPage, SelectionHighlightsOneItemAtATime) {
  Open();
  TIWTreeView* tree = Page()->tvUsers;
  Select(tree, "<carol & co>");
  Select(tree, "alice");
  Select(tree, "alice");
  TIWTreeViewItem* alice = tree->Items()->Items(0);
  TIWTreeViewItem* carol = tree->Items()->Items(5);
  EXPECT_EQ(alice->Caption(), "<span style=\"background-color:blue\">alice</span>");
  EXPECT_EQ(alice->FontColor(), RGBColor(255, 255, 255));
  EXPECT_EQ(carol->Caption(), "&lt;carol &amp; co&gt;");
  EXPECT_EQ(carol->FontColor(), RGBColor(0, 0, 255));
  EXPECT_EQ(tree->Items()->Items(3)->FontColor(), clNone);  // never selected
  EXPECT_EQ(Page()->tvUsersIndex, 0);
  EXPECT_EQ(tree->Selected(), alice);
}

TEST_F(SecDlgPage, ButtonsFollowTheSelectionAndTheSwitches) {
  Host()->SecurityDlg->SetCanEditGroup(false);
  Open();
  Select(Page()->tvUsers, "Bob");
  EXPECT_TRUE(Page()->btRemove->Enabled());
  EXPECT_FALSE(Page()->btRemovePermission->Enabled());
  EXPECT_TRUE(Page()->btEditUser->Enabled());
  Select(Page()->tvUsers, "Billing", true);
  EXPECT_FALSE(Page()->btRemove->Enabled());
  EXPECT_TRUE(Page()->btRemovePermission->Enabled());
  EXPECT_FALSE(Page()->btAddPermisson->Enabled());
  Select(Page()->tvPermissions, "Audit");
  EXPECT_TRUE(Page()->btAddPermisson->Enabled());
  Select(Page()->tvGroups, "Audit", true);
  EXPECT_TRUE(Page()->btRemovePermGroup->Enabled());
  EXPECT_FALSE(Page()->btRemoveGroup->Enabled());
  EXPECT_FALSE(Page()->btEditGroup->Enabled());  // its switch is off
  EXPECT_FALSE(Page()->btAddPermGroup->Enabled());
  Select(Page()->tvPermGroups, "Billing");
  EXPECT_TRUE(Page()->btAddPermGroup->Enabled());
  Select(Page()->tvGroups, "Staff");
  EXPECT_FALSE(Page()->btRemovePermGroup->Enabled());
  EXPECT_TRUE(Page()->btRemoveGroup->Enabled());
  Select(Page()->tvGroupMembers, "Staff");
  EXPECT_TRUE(Page()->btRemovePermMembers->Enabled());
  EXPECT_FALSE(Page()->btAddPermMembers->Enabled());
  Select(Page()->tvUserMembers, "alice");
  EXPECT_TRUE(Page()->btAddPermMembers->Enabled());
  EXPECT_TRUE(Page()->btRemoveMembers->Enabled());
}

TEST_F(SecDlgPage, GrantThroughAPermissionItemThenRevoke) {
  Host()->SecurityDlg->SetShowFeedback(false);  // which selects the new item
  Open();
  Select(Page()->tvUsers, "Billing", true);  // grants go to its user, Bob
  Select(Page()->tvPermissions, "Audit");
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(Keys(Page()->tvUsers).back(), "  Audit");
  EXPECT_EQ(Page()->tvUsers->Items()->Items(6)->Parent(), Page()->tvUsers->Items()->Items(3));
  EXPECT_TRUE(db.Manager()->UserBindary()->UserPermissions()->Locate(VarArrayOf({"Bob", "Audit"})));
  EXPECT_EQ(Page()->tvUsersIndex, 4);  // the selection is unchanged
  // Granting it again is refused by the core: nothing is added.
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(Page()->tvUsers->Items()->Count(), 7);

  Select(Page()->tvUsers, "Audit", true);  // alice's, the first one
  ASSERT_EQ(client.Click("btRemovePermission"), 200);
  EXPECT_FALSE(
      db.Manager()->UserBindary()->UserPermissions()->Locate(VarArrayOf({"alice", "Audit"})));
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvUsers),
            (V{"alice", "  Reports", "Bob", "  Billing", "<carol & co>", "  Audit"}));
  EXPECT_EQ(Page()->tvUsersIndex, -1);
  EXPECT_EQ(Page()->tvUsers->Selected(), nullptr);
}

TEST_F(SecDlgPage, RemoveUserRevokesDeletesAndTellsTheApplication) {
  std::vector<std::pair<TObject*, String>> deleted;
  Host()->SecurityDlg->OnUserDeleted().Set(
      [&](TObject* sender, const String& name) { deleted.emplace_back(sender, name); });
  Open();
  Select(Page()->tvUsers, "alice");
  ASSERT_EQ(client.Click("btRemove"), 200);
  EXPECT_EQ(deleted, (std::vector<std::pair<TObject*, String>>{{Host()->SecurityDlg, "alice"}}));
  EXPECT_FALSE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_EQ(db.Count(kavUserPermissions), 2);  // Bob's and the other-case row
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvUsers), (V{"Bob", "  Billing", "<carol & co>"}));
  EXPECT_EQ(Page()->tvUsersIndex, -1);
}

TEST_F(SecDlgPage, SwitchesHoldOnTheServer) {
  Host()->SecurityDlg->SetCanDeleteUser(false);
  Host()->SecurityDlg->SetShowGroups(false);
  Open();
  Select(Page()->tvUsers, "alice");
  EXPECT_FALSE(Page()->btRemove->Enabled());
  EXPECT_GE(client.Click("btRemove"), 400);
  EXPECT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_GE(client.Click("btAddGroup"), 400);  // on a hidden tab
  EXPECT_GE(client.ClickItem("tvGroups", 0), 400);
  EXPECT_FALSE(Page()->IWTabControl1Page1->Visible());
  EXPECT_FALSE(Page()->IWTabControl1Page2->Visible());
}

// Every switch, off, keeps its button disabled and the server refuses a hand-made click on it.
TEST_F(SecDlgPage, EachSwitchHoldsOnTheServer) {
  struct {
    void (TkavIWSecurityDlg::*turnOff)(bool);
    const char* tree;
    int item;
    const char* button;
  } cases[] = {
      {&TkavIWSecurityDlg::SetCanAddUser, nullptr, 0, "btAddUser"},
      {&TkavIWSecurityDlg::SetCanEditUser, "tvUsers", 0, "btEditUser"},
      {&TkavIWSecurityDlg::SetCanDeleteUser, "tvUsers", 0, "btRemove"},
      // The Membership tab's Remove deletes a user account too.
      {&TkavIWSecurityDlg::SetCanDeleteUser, "tvUserMembers", 0, "btRemoveMembers"},
      {&TkavIWSecurityDlg::SetCanAddGroup, nullptr, 0, "btAddGroup"},
      {&TkavIWSecurityDlg::SetCanEditGroup, "tvGroups", 0, "btEditGroup"},
      {&TkavIWSecurityDlg::SetCanDeleteGroup, "tvGroups", 0, "btRemoveGroup"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    TkavIWSecurityDlg* dlg = Host()->SecurityDlg;
    for (auto on : {&TkavIWSecurityDlg::SetCanAddUser, &TkavIWSecurityDlg::SetCanEditUser,
                    &TkavIWSecurityDlg::SetCanDeleteUser, &TkavIWSecurityDlg::SetCanAddGroup,
                    &TkavIWSecurityDlg::SetCanEditGroup, &TkavIWSecurityDlg::SetCanDeleteGroup})
      (dlg->*on)(true);
    (dlg->*c.turnOff)(false);
    Open();
    if (c.tree) {
      ASSERT_EQ(client.ClickItem(c.tree, c.item), 200);
    }
    EXPECT_FALSE(As<TIWButton>(Page()->FindComponent(c.button))->Enabled());
    int users = db.Count(kavUsers), groups = db.Count(kavGroups);
    EXPECT_GE(client.Click(c.button), 400);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");  // no editing page opened
    EXPECT_EQ(db.Count(kavUsers), users);
    EXPECT_EQ(db.Count(kavGroups), groups);
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

TEST_F(SecDlgPage, GroupsTabGrantRevokeAndRemove) {
  db.Manager()->GroupBindary()->GroupMembershipBindary()->AddMember("Bob", "Staff");
  std::vector<String> deleted;
  Host()->SecurityDlg->OnGroupDeleted().Set([&](TObject* sender, const String& name) {
    EXPECT_EQ(sender, Host()->SecurityDlg);
    deleted.push_back(name);
  });
  Open();
  Select(Page()->tvGroups, "Audit", true);  // grants to Admins
  Select(Page()->tvPermGroups, "Reports");
  ASSERT_EQ(client.Click("btAddPermGroup"), 200);
  EXPECT_EQ(Keys(Page()->tvGroups).back(), "  Reports");
  Select(Page()->tvGroups, "Audit", true);
  ASSERT_EQ(client.Click("btRemovePermGroup"), 200);
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvGroups), (V{"Staff", "Admins", "  Reports"}));
  EXPECT_EQ(Page()->tvGroupsIndex, -1);
  EXPECT_EQ(Page()->tvGroups->Selected(), nullptr);
  Select(Page()->tvGroups, "Admins");
  ASSERT_EQ(client.Click("btRemoveGroup"), 200);
  EXPECT_EQ(deleted, (V{"Admins"}));
  EXPECT_EQ(Keys(Page()->tvGroups), (V{"Staff"}));
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Staff", "  Bob"}));  // members shown again
  EXPECT_EQ(db.Count(kavGroupPermissions), 0);
}

// Group names are compared exactly: "STAFF" beside "Staff" is a group of its own, shown with its
// own grants and members, and a grant or a member added to it reaches no other group.
TEST_F(SecDlgPage, GroupsWhoseNamesDifferOnlyInCaseKeepTheirOwnGrantsAndMembers) {
  db.AddGroup("STAFF");
  TkavGroupBindary* groups = db.Manager()->GroupBindary();
  groups->GroupPermissions()->Grant("Staff", "Reports");
  groups->GroupPermissions()->Grant("STAFF", "Billing");
  groups->GroupMembershipBindary()->AddMember("alice", "Staff");
  groups->GroupMembershipBindary()->AddMember("Bob", "STAFF");
  Open();
  using V = std::vector<String>;
  EXPECT_EQ(Nested(Page()->tvGroups),
            (V{"Staff", "  Reports", "Admins", "  Audit", "STAFF", "  Billing"}));
  EXPECT_EQ(Nested(Page()->tvGroupMembers),
            (V{"Staff", "  alice", "Admins", "  alice", "  Bob", "STAFF", "  Bob"}));

  Select(Page()->tvGroups, "STAFF");
  Select(Page()->tvPermGroups, "Audit");
  ASSERT_EQ(client.Click("btAddPermGroup"), 200);
  Select(Page()->tvGroupMembers, "STAFF");
  Select(Page()->tvUserMembers, "<carol & co>");
  ASSERT_EQ(client.Click("btAddPermMembers"), 200);
  EXPECT_EQ(Nested(Page()->tvGroups),
            (V{"Staff", "  Reports", "Admins", "  Audit", "STAFF", "  Billing", "  Audit"}));
  EXPECT_EQ(Nested(Page()->tvGroupMembers), (V{"Staff", "  alice", "Admins", "  alice", "  Bob",
                                               "STAFF", "  Bob", "  <carol & co>"}));
  EXPECT_TRUE(groups->GroupPermissions()->Locate(VarArrayOf({"STAFF", "Audit"})));
  EXPECT_FALSE(groups->GroupPermissions()->Locate(VarArrayOf({"Staff", "Audit"})));
  EXPECT_TRUE(groups->GroupMembershipBindary()->Locate(VarArrayOf({"<carol & co>", "STAFF"})));
  EXPECT_FALSE(groups->GroupMembershipBindary()->Locate(VarArrayOf({"<carol & co>", "Staff"})));
}

TEST_F(SecDlgPage, MembershipTab) {
  Open();
  Select(Page()->tvGroupMembers, "Staff");
  Select(Page()->tvUserMembers, "<carol & co>");
  ASSERT_EQ(client.Click("btAddPermMembers"), 200);
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvGroupMembers),
            (V{"Staff", "Admins", "  alice", "  Bob", "  <carol & co>"}));
  Select(Page()->tvGroupMembers, "Bob", true);
  ASSERT_EQ(client.Click("btRemovePermMembers"), 200);
  // Members are appended after the group items.
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Staff", "Admins", "  <carol & co>", "  alice"}));
  EXPECT_EQ(Page()->tvGroupMembersIndex, -1);
  // Remove on this tab deletes the user, fires nothing and leaves the group tree as it was.
  bool fired = false;
  Host()->SecurityDlg->OnUserDeleted().Set([&](TObject*, const String&) { fired = true; });
  Select(Page()->tvUserMembers, "alice");
  ASSERT_EQ(client.Click("btRemoveMembers"), 200);
  EXPECT_FALSE(fired);
  EXPECT_EQ(Keys(Page()->tvUserMembers), (V{"Bob", "<carol & co>"}));
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Staff", "Admins", "  <carol & co>", "  alice"}));
}

// A member removed after another program added one: the tree shows both changes, as a
// rebuild from the tables does.
TEST_F(SecDlgPage, RemovingAMemberShowsWhatAnotherProgramWroteMeanwhile) {
  Open();
  String shell = "sqlite3 '" + db.FileName() +
                 "' \"INSERT INTO GroupMembership (UserName, GroupName) VALUES ('<carol & co>', "
                 "'Admins')\"";
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  Select(Page()->tvGroupMembers, "Bob", true);
  ASSERT_EQ(client.Click("btRemovePermMembers"), 200);
  using V = std::vector<String>;
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Staff", "Admins", "  alice", "  <carol & co>"}));
}

// A user added, renamed or removed after another program granted a permission and added a
// member: the trees show those rows too, as a rebuild from the tables does.
TEST_F(SecDlgPage, UserWritesShowWhatAnotherProgramWroteMeanwhile) {
  using V = std::vector<String>;
  struct {
    const char* selected;  // before the button
    const char* button;
    const char* typed;       // the user page's name, or null without one
    const char* grantee;     // the other program's new member of Staff
    const char* permission;  // and its grant to it, or null without one
    V staff;                 // Staff's members after; Remove leaves them as the page was opened
  } cases[] = {
      {"alice", "btAddUser", "dave", "<carol & co>", "Other1", {"<carol & co>"}},
      {"Bob", "btEditUser", "robert", "alice", "Other2", {"alice", "<carol & co>"}},
      {"<carol & co>", "btRemove", nullptr, "robert", "Other3", {"alice", "<carol & co>"}},
      {"alice", "btAddUser", "ed", "dave", nullptr, {"alice", "robert", "dave"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    Open();
    String sql = "INSERT INTO GroupMembership (UserName, GroupName) VALUES ('" + String(c.grantee) +
                 "', 'Staff');";
    if (c.permission)
      sql += "INSERT INTO UserPermissions (UserName, Permission) VALUES ('" + String(c.grantee) +
             "', '" + c.permission + "');";
    const String shell = "sqlite3 '" + db.FileName() + "' \"" + sql + "\"";
    Select(Page()->tvUsers, c.selected);
    // The rows go in before the write: after the user page opened, before its OK.
    if (!c.typed) {
      ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    }
    ASSERT_EQ(client.Click(c.button), 200);
    if (c.typed) {
      ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
      client.Type("edUserName", c.typed);
      ASSERT_EQ(client.Click("cbOK"), 200);
    }
    ASSERT_EQ(client.ActiveForm(), Page());
    const V users = Nested(Page()->tvUsers);
    const auto grantee = std::find(users.begin(), users.end(), c.grantee);
    ASSERT_NE(grantee, users.end());
    if (c.permission) {
      EXPECT_NE(std::find(grantee, users.end(), String("  ") + c.permission), users.end());
    }
    EXPECT_EQ(std::find(users.begin(), users.end(), c.selected) == users.end(),
              c.typed == nullptr || c.button == String("btEditUser"));
    V staff;
    TIWTreeViewItem* group = Page()->tvGroupMembers->Items()->Items(0);
    ASSERT_EQ(ItemKey(group), "Staff");
    for (const TIWTreeViewItem* member : group->Children()) staff.push_back(ItemKey(member));
    EXPECT_EQ(staff, c.staff);
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

// A group added or renamed after another program granted a group a permission or added a
// member: the trees show those rows too, as a rebuild from the tables does.
TEST_F(SecDlgPage, GroupWritesShowWhatAnotherProgramWroteMeanwhile) {
  using V = std::vector<String>;
  struct {
    const char* selected;  // before the button
    const char* button;
    const char* typed;    // the group page's name
    const char* sql;      // the other program's
    const char* granted;  // a group's permission after, or null
    const char* group;    // whose members after are
    V members;
  } cases[] = {
      {"Staff",
       "btAddGroup",
       "Ops",
       "INSERT INTO GroupPermissions (GroupName, Permission) VALUES ('Admins', 'Other1')",
       "Other1",
       "Admins",
       {"alice", "Bob"}},
      {"Staff",
       "btEditGroup",
       "Staff EU",
       "INSERT INTO GroupPermissions (GroupName, Permission) VALUES ('Admins', 'Other2');"
       "INSERT INTO GroupMembership (UserName, GroupName) VALUES ('<carol & co>', 'Admins')",
       "Other2",
       "Admins",
       {"alice", "Bob", "<carol & co>"}},
      {"Admins",
       "btAddGroup",
       "Ops2",
       "INSERT INTO GroupMembership (UserName, GroupName) VALUES ('Bob', 'Staff EU')",
       nullptr,
       "Staff EU",
       {"Bob"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button + String(" ") + c.typed);
    Open();
    Select(Page()->tvGroups, c.selected);
    ASSERT_EQ(client.Click(c.button), 200);
    const String shell = "sqlite3 '" + db.FileName() + "' \"" + c.sql + "\"";
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    client.Type("edGroupName", c.typed);
    ASSERT_EQ(client.Click("cbOK"), 200);
    ASSERT_EQ(client.ActiveForm(), Page());
    const V groups = Nested(Page()->tvGroups);
    EXPECT_NE(std::find(groups.begin(), groups.end(), c.typed), groups.end());
    if (c.granted) {
      const auto admins = std::find(groups.begin(), groups.end(), "Admins");
      EXPECT_NE(std::find(admins, groups.end(), String("  ") + c.granted), groups.end());
    }
    V members;
    TIWTreeViewItems* items = Page()->tvGroupMembers->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (!items->Items(i)->Parent() && ItemKey(items->Items(i)) == c.group)
        for (const TIWTreeViewItem* member : items->Items(i)->Children())
          members.push_back(ItemKey(member));
    EXPECT_EQ(members, c.members);
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

TEST_F(SecDlgPage, CloseReturnsToThePageThatOpenedIt) {
  Open();
  ASSERT_EQ(client.Click("btClose"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
}

TEST_F(SecDlgPage, ExecuteChecksItsSettingsBeforeMakingAPage) {
  TkavIWSecurityDlg* dlg = Host()->SecurityDlg;
  dlg->SetSecurityManager(nullptr);
  client.Perform([&] { dlg->Execute(); });
  EXPECT_EQ(client.Error(), "You must specify a SecurityManager.");
  TkavSecurityManager bare(nullptr);
  dlg->SetSecurityManager(&bare);
  client.Perform([&] { dlg->Execute(); });
  // The page shows it escaped.
  EXPECT_EQ(client.Error(),
            HtmlEscape("You must specify a DataSource for the SecurityManager's UserBindary."));
  EXPECT_EQ(client.Application().FormCount(), 1);
  EXPECT_EQ(client.ActiveForm(), Host());
  dlg->SetSecurityManager(db.Manager());
  bool result = true;
  client.Perform([&] { result = dlg->Execute(); });
  EXPECT_FALSE(result);
}

TEST_F(SecDlgPage, APageWhoseManagerIsGoneSaysSo) {
  TOwned<TComponent> module(new TComponent(nullptr));
  TkavSQLiteSecurity* session = db.Open(module.get());
  Host()->SecurityDlg->SetSecurityManager(session->SecurityManager());
  Open();
  Select(Page()->tvUsers, "alice");
  module.reset();
  EXPECT_EQ(client.Click("btRemove"), 200);
  EXPECT_THAT(client.Error(), HasSubstr("security manager is gone"));
  EXPECT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
}

// The page outlives the component that opened it: the application's events are no longer
// fired, and nothing is called on the freed component.
TEST_F(SecDlgPage, APageWhoseDialogIsGoneFiresNothing) {
  int fired = 0;
  Host()->SecurityDlg->OnUserDeleted().Set([&](TObject*, const String&) { ++fired; });
  Open();
  Host()->SecurityDlg->Free();
  EXPECT_FALSE(Page()->FOnUserDeleted.Assigned());
  Select(Page()->tvUsers, "alice");
  ASSERT_EQ(client.Click("btRemove"), 200);
  EXPECT_EQ(client.Error(), "");
  EXPECT_FALSE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_EQ(fired, 0);
}

TEST_F(SecDlgPage, CaptionsAndTitleFromTheDialogReachThePage) {
  TkavIWSecurityDlg* dlg = Host()->SecurityDlg;
  dlg->SetFormCaption("Rights & <roles>");
  dlg->SetUsersCaption("People");
  dlg->SetGroupsCaption("Teams");
  dlg->SetMembershipCaption("Belonging");
  Open();
  ASSERT_EQ(client.Reload(), 200);  // the whole document, as a browser first gets it
  auto shows = [&](const String& text) { return client.Body().find(text) != String::npos; };
  EXPECT_TRUE(shows("<title>Rights &amp; &lt;roles&gt;</title>"));
  for (const char* tab : {">People</button>", ">Teams</button>", ">Belonging</button>"})
    EXPECT_TRUE(shows(tab)) << tab;
  EXPECT_TRUE(shows(">Edit Permissions</span>"));  // the heading stays
}

// Execute opens the six tables in a fixed order, and the first that fails stops it with the
// table's own message before any page is shown.
TEST_F(SecDlgPage, ExecuteOpensTheTablesInOrderAndStopsAtAFailure) {
  const TkavSecurityTable order[] = {kavUsers,  kavUserPermissions,  kavPermissions,
                                     kavGroups, kavGroupPermissions, kavGroupMembership};
  for (size_t failing = 0; failing < std::size(order); ++failing) {
    SCOPED_TRACE(failing);
    for (TkavSecurityTable t : order) db.Table(t)->Close();
    TSQLiteTable* broken = db.Table(order[failing]);
    const String name = broken->TableName();
    broken->SetTableName("Missing");
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    EXPECT_THAT(client.Error(), HasSubstr("Missing"));
    EXPECT_EQ(client.ActiveForm(), Host());
    for (size_t i = 0; i < std::size(order); ++i)
      EXPECT_EQ(db.Table(order[i])->Active(), i < failing) << i;
    broken->SetTableName(name);
  }
}

// A first render that fails (here a field-name setting naming no column) fills the trees at the
// next render once the setting is right.
TEST_F(SecDlgPage, AFailedFirstRenderIsTriedAgain) {
  db.Manager()->UserBindary()->SetUserNameField("Nope");
  Open();
  EXPECT_THAT(client.Error(), HasSubstr("Nope"));
  EXPECT_FALSE(Page()->IsPostBack);
  db.Manager()->UserBindary()->SetUserNameField("UserName");
  ASSERT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.Error(), "");
  EXPECT_EQ(Keys(Page()->tvUserMembers), (std::vector<String>{"alice", "Bob", "<carol & co>"}));
  EXPECT_EQ(Keys(Page()->tvGroups).front(), "Staff");
}

// A user or group whose row is already gone (another session removed it) is not reported as
// deleted by this page; the trees still drop it.
TEST_F(SecDlgPage, RemoveReportsOnlyARowItDeleted) {
  int fired = 0;
  Host()->SecurityDlg->OnUserDeleted().Set([&](TObject*, const String&) { ++fired; });
  Host()->SecurityDlg->OnGroupDeleted().Set([&](TObject*, const String&) { ++fired; });
  Open();
  TkavSQLiteSecurity* other = db.Open(Host());
  Select(Page()->tvUsers, "Bob");
  ASSERT_TRUE(other->SecurityManager()->UserBindary()->Locate("Bob"));
  other->Table(kavUsers)->Delete();
  ASSERT_EQ(client.Click("btRemove"), 200);
  EXPECT_EQ(Keys(Page()->tvUserMembers), (std::vector<String>{"alice", "<carol & co>"}));
  EXPECT_EQ(Page()->tvUsersIndex, -1);

  Select(Page()->tvGroups, "Staff");
  ASSERT_TRUE(other->SecurityManager()->GroupBindary()->Locate("Staff"));
  other->Table(kavGroups)->Delete();
  ASSERT_EQ(client.Click("btRemoveGroup"), 200);
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (std::vector<String>{"Admins", "  alice"}));
  EXPECT_EQ(fired, 0);
}

// With a permission of a group selected, Edit Group edits that group, as Edit User does.
TEST_F(SecDlgPage, EditGroupThroughAPermissionEditsItsGroup) {
  Open();
  Select(Page()->tvGroups, "Audit", true);
  ASSERT_EQ(client.Click("btEditGroup"), 200);
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWEditGroupForm");
  TSQLiteTable* groups = db.Table(kavGroups);
  EXPECT_EQ(groups->State(), dsEdit);
  EXPECT_EQ(groups->FieldByName("GroupName")->AsString(), "Admins");
  ASSERT_EQ(client.Click("btCancel"), 200);
}

// The images its trees and heading show are served once a page was made.
TEST_F(SecDlgPage, ItsImagesAreServed) {
  Open();
  for (const auto& [path, resource] :
       std::map<String, String>{{"/gfx/user.gif", "IW_GFX_user"},
                                {"/gfx/groups.gif", "IW_GFX_groups"},
                                {"/gfx/permission.gif", "IW_GFX_permission"},
                                {"/gfx/userpermission.gif", "IW_GFX_userpermission"}}) {
    const TResource* served = TIWServerInternalFiles::Find(path);
    ASSERT_NE(served, nullptr) << path;
    EXPECT_EQ(served->Name, resource);
  }
}

TEST_F(SecDlgPage, MembershipAddThroughAMemberAndRemoveRebuildsTheGroupTrees) {
  Open();
  using V = std::vector<String>;
  Select(Page()->tvGroupMembers, "alice", true);  // a member of Admins: adds to Admins
  Select(Page()->tvUserMembers, "<carol & co>");
  ASSERT_EQ(client.Click("btAddPermMembers"), 200);
  EXPECT_EQ(Keys(Page()->tvGroupMembers),
            (V{"Staff", "Admins", "  alice", "  Bob", "  <carol & co>"}));
  EXPECT_TRUE(db.Manager()->GroupBindary()->GroupMembershipBindary()->Locate(
      VarArrayOf({"<carol & co>", "Admins"})));
  // Removing a member rebuilds the Groups tab too: a group another session added shows there.
  Select(Page()->tvGroups, "Staff");
  TSQLiteTable* otherGroups = db.Open(Host())->Table(kavGroups);
  otherGroups->Append();
  otherGroups->FieldByName("GroupName")->SetAsString("Outside");
  otherGroups->Post();
  Select(Page()->tvGroupMembers, "Bob", true);
  ASSERT_EQ(client.Click("btRemovePermMembers"), 200);
  EXPECT_EQ(Keys(Page()->tvGroups), (V{"Staff", "Admins", "  Audit", "Outside"}));
  EXPECT_EQ(Page()->tvGroupsIndex, -1);
  EXPECT_EQ(Keys(Page()->tvGroupMembers),
            (V{"Staff", "Admins", "Outside", "  alice", "  <carol & co>"}));
}

TEST_F(SecDlgPage, ConfirmTextsOfTheDestructiveButtons) {
  Open();
  const String user = "return confirm(\"Are you sure you want to remove the selected User?\");";
  const String permission =
      "return confirm(\"Are you sure you want to remove the selected Permission?\");";
  const std::map<String, String> expected = {
      {"btRemove", user},
      {"btRemovePermission", permission},
      {"btRemovePermGroup", permission},
      {"btRemoveGroup", "return confirm(\"Are you sure you want to remove the selected Group?\");"},
      {"btRemovePermMembers", user},
      {"btRemoveMembers", user},
  };
  std::map<String, String> scripts;
  for (int i = 0; i < Page()->ComponentCount(); ++i)
    if (auto* button = dynamic_cast<TIWButton*>(Page()->Components(i)))
      if (String script = button->ScriptEvents()->Script("OnClick"); !script.empty())
        scripts[button->Name()] = script;
  EXPECT_EQ(scripts, expected);
}

}  // namespace kav

namespace kav {

// The signed-in user keeps their account, and a protected permission keeps a holder: each
// refusal says why and changes nothing; with the switch off both removals go through.
TEST_F(SecDlgPage, SelfRemovalAndTheLastHolderOfAProtectedPermissionAreRefused) {
  ASSERT_TRUE(db.Manager()->SignIn("alice", "secret"));
  Host()->SecurityDlg->ProtectedPermissions()->Add("Billing");  // Bob's alone
  struct {
    const char* tree;
    const char* item;
    bool child;
    const char* button;
    const char* error;
  } cases[] = {
      {"tvUsers", "alice", false, "btRemove", "You cannot remove your own account."},
      {"tvUserMembers", "alice", false, "btRemoveMembers", "You cannot remove your own account."},
      {"tvUsers", "Bob", false, "btRemove", "nobody would hold \"Billing\""},
      {"tvUsers", "Billing", true, "btRemovePermission", "nobody would hold \"Billing\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    Open();
    Select(As<TIWTreeView>(Page()->FindComponent(c.tree)), c.item, c.child);
    int users = db.Count(kavUsers), grants = db.Count(kavUserPermissions);
    ASSERT_EQ(client.Click(c.button), 200);
    EXPECT_THAT(client.Error(), HasSubstr(HtmlEscape(c.error)));
    EXPECT_EQ(db.Count(kavUsers), users);
    EXPECT_EQ(db.Count(kavUserPermissions), grants);
    ASSERT_EQ(client.Click("btClose"), 200);
  }
  Host()->SecurityDlg->SetProtectSignedInUser(false);
  Open();
  Select(Page()->tvUsers, "Bob");
  ASSERT_EQ(client.Click("btRemove"), 200);
  Select(Page()->tvUsers, "alice");
  ASSERT_EQ(client.Click("btRemove"), 200);
  EXPECT_EQ(Keys(Page()->tvUsers), std::vector<String>{"<carol & co>"});
}

// Through a group: revoking its grant, removing the group or its last member is refused.
TEST_F(SecDlgPage, AProtectedPermissionHeldThroughAGroupKeepsItsLastRoute) {
  db.Manager()->UserBindary()->UserPermissions()->Revoke("alice", "Audit");
  db.Manager()->GroupBindary()->GroupMembershipBindary()->RemoveMember("alice", "Admins");
  Host()->SecurityDlg->ProtectedPermissions()->Add("Audit");  // Bob's through Admins alone
  struct {
    const char* tree;
    const char* item;
    bool child;
    const char* button;
  } cases[] = {
      {"tvGroups", "Audit", true, "btRemovePermGroup"},
      {"tvGroups", "Admins", false, "btRemoveGroup"},
      {"tvGroupMembers", "Bob", true, "btRemovePermMembers"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    Open();
    Select(As<TIWTreeView>(Page()->FindComponent(c.tree)), c.item, c.child);
    int groups = db.Count(kavGroups), grants = db.Count(kavGroupPermissions),
        members = db.Count(kavGroupMembership);
    ASSERT_EQ(client.Click(c.button), 200);
    EXPECT_THAT(client.Error(), HasSubstr(HtmlEscape("nobody would hold \"Audit\"")));
    EXPECT_EQ(db.Count(kavGroups), groups);
    EXPECT_EQ(db.Count(kavGroupPermissions), grants);
    EXPECT_EQ(db.Count(kavGroupMembership), members);
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

// An edit that renames a user or group, or disables a user, takes the old name's rights away as
// a removal would: the last route to a protected permission is refused at OK, with the same
// words, and nothing is written; other edits go through.
TEST_F(SecDlgPage, EditsThatWouldLockOutAreRefusedAtOK) {
  ASSERT_TRUE(db.Manager()->SignIn("alice", "secret"));
  db.Manager()->UserBindary()->UserPermissions()->Revoke("alice", "Audit");
  Host()->SecurityDlg->ProtectedPermissions()->Add("Billing");  // Bob's alone
  Host()->SecurityDlg->ProtectedPermissions()->Add("Audit");    // through Admins alone
  struct {
    const char* tree;
    const char* item;
    const char* button;
    const char* field;
    const char* value;
    const char* refusedFor;  // null: saved
  } cases[] = {
      {"tvUsers", "Bob", "btEditUser", "edUserName", "Robert", "Billing"},
      {"tvUsers", "Bob", "btEditUser", "cbEnabled", "off", "Billing"},
      {"tvGroups", "Admins", "btEditGroup", "edGroupName", "Admins EU", "Audit"},
      {"tvUsers", "Bob", "btEditUser", "edFullName", "Bob B.", nullptr},
      {"tvUsers", "<carol & co>", "btEditUser", "edUserName", "carol", nullptr},
      {"tvGroups", "Staff", "btEditGroup", "edGroupName", "Staff EU", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(String(c.field) + " " + c.value);
    Open();
    Select(As<TIWTreeView>(Page()->FindComponent(c.tree)), c.item);
    ASSERT_EQ(client.Click(c.button), 200);
    int grants = db.Count(kavUserPermissions), groupGrants = db.Count(kavGroupPermissions),
        members = db.Count(kavGroupMembership);
    client.Type(c.field, c.value);
    ASSERT_EQ(client.Click("cbOK"), 200);
    if (c.refusedFor) {
      EXPECT_THAT(client.Error(),
                  HasSubstr(HtmlEscape(String("Refused: nobody would hold \"") + c.refusedFor +
                                       "\" any more. Nothing was changed.")));
      ASSERT_EQ(client.Click("btCancel"), 200);
      EXPECT_EQ(db.Count(kavUserPermissions), grants);
      EXPECT_EQ(db.Count(kavGroupPermissions), groupGrants);
      EXPECT_EQ(db.Count(kavGroupMembership), members);
      EXPECT_TRUE(db.Manager()->UserBindary()->Locate("Bob"));
      EXPECT_TRUE(db.Manager()->GroupBindary()->Locate("Admins"));
      EXPECT_TRUE(HeldAfter(db.Manager(), c.refusedFor, {}));
    } else {
      EXPECT_EQ(client.Error(), "");
    }
    EXPECT_EQ(client.ActiveForm(), Page());
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}
}  // namespace kav

namespace kav {

// Typing filters on the key and the full name, ignoring case; the selection stays while its item
// is shown and goes, with the buttons, once it is hidden; clearing brings the whole list back.
TEST_F(SecDlgPage, FindFiltersAsOneTypesAndClearingRestores) {
  db.Append(kavUsers, {{"UserName", "dave"}, {"FullName", "Dave Alison"}, {"Enabled", true}});
  Open();
  using V = std::vector<String>;
  struct {
    const char* query;
    V users;
    const char* count;
  } cases[] = {
      {"ALI", V{"alice", "  Audit", "  Reports", "dave"}, "2 of 4"},
      {"son", V{"dave"}, "1 of 4"},
      {"&", V{"<carol & co>"}, "1 of 4"},
      {"zzz", V{}, "0 of 4"},
      {"", V{"alice", "  Audit", "  Reports", "Bob", "  Billing", "<carol & co>", "dave"}, ""},
  };
  for (auto& c : cases) {
    ASSERT_EQ(client.KeyUp("edFindUsers", c.query), 200) << c.query;
    EXPECT_EQ(Keys(Page()->tvUsers), c.users) << c.query;
    EXPECT_EQ(client.Control<TIWLabel>("lbFindUsers")->Caption(), c.count) << c.query;
  }
  Select(Page()->tvUsers, "Reports", true);
  ASSERT_EQ(client.KeyUp("edFindUsers", "alice"), 200);
  EXPECT_EQ(ItemKey(Page()->tvUsers->Selected()), "Reports");
  EXPECT_TRUE(Page()->btRemovePermission->Enabled());
  ASSERT_EQ(client.KeyUp("edFindUsers", "bob"), 200);
  EXPECT_EQ(Page()->tvUsersIndex, -1);
  EXPECT_EQ(Page()->tvUsers->Selected(), nullptr);
  EXPECT_FALSE(Page()->btRemovePermission->Enabled());
  TIWTreeViewItem* reports = Page()->tvUsers->Items()->Items(2);  // hidden, no longer highlighted
  EXPECT_EQ(reports->Caption(), "Reports");
  EXPECT_EQ(reports->FontColor(), RGBColor(0, 0, 255));
}

// A grant made while the list is filtered is still there once it is cleared; a rebuild keeps
// the box's text; the Membership lists filter the same way and members still come from every
// user.
TEST_F(SecDlgPage, FindKeepsChangesAndRebuilds) {
  Open();
  const int64_t aliceId = Page()->tvUsers->Items()->Items(0)->Id();
  ASSERT_EQ(client.KeyUp("edFindUsers", "bob"), 200);
  Select(Page()->tvUsers, "Bob");
  Select(Page()->tvPermissions, "Audit");
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  ASSERT_EQ(client.KeyUp("edFindUsers", ""), 200);
  EXPECT_EQ(Page()->tvUsers->Items()->Items(0)->Id(), aliceId);  // shown again, not rebuilt
  using V = std::vector<String>;
  // The new item is last in the flat order, as a grant made without a filter is.
  EXPECT_EQ(Keys(Page()->tvUsers),
            (V{"alice", "  Audit", "  Reports", "Bob", "  Billing", "<carol & co>", "  Audit"}));
  EXPECT_EQ(ItemKey(Page()->tvUsers->Selected()), "Audit");  // the grant, selected
  EXPECT_EQ(ItemKey(Page()->tvUsers->Selected()->Parent()), "Bob");

  ASSERT_EQ(client.ShowTab("tabPermissions", 2), 200);
  ASSERT_EQ(client.KeyUp("edFindUserMembers", "CAROL"), 200);
  EXPECT_EQ(Keys(Page()->tvUserMembers), V{"<carol & co>"});
  ASSERT_EQ(client.KeyUp("edFindGroupMembers", "adm"), 200);
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Admins", "  alice", "  Bob"}));
  Select(Page()->tvGroupMembers, "Bob", true);
  ASSERT_EQ(client.Click("btRemovePermMembers"), 200);  // rebuilds the group trees
  EXPECT_EQ(Keys(Page()->tvGroupMembers), (V{"Admins", "  alice"}));
  EXPECT_EQ(Keys(Page()->tvUserMembers), V{"<carol & co>"});
  EXPECT_EQ(client.Control<TIWLabel>("lbFindGroupMembers")->Caption(), "1 of 2");
}

// Without the switch there are no boxes and the trees keep their places.
TEST_F(SecDlgPage, ShowFindOffLeavesThePageAsItWas) {
  Host()->SecurityDlg->SetShowFind(false);
  Open();
  EXPECT_EQ(Page()->FindComponent("edFindUsers"), nullptr);
  EXPECT_EQ(Page()->tvUsers->Top(), 28);
  EXPECT_EQ(Page()->tvUsers->Height(), 340);
}

TEST(GroupedNumber, ThousandsAreSeparated) {
  for (auto [value, text] : {std::pair{0, "0"},
                             {12, "12"},
                             {999, "999"},
                             {1000, "1,000"},
                             {10003, "10,003"},
                             {100000, "100,000"},
                             {1234567, "1,234,567"}})
    EXPECT_EQ(GroupedNumber(value), text);
}

}  // namespace kav

namespace kav {

// The panel follows the last click on the Users tab: a user's rights and why, a permission's
// holders and how; a change made on the page shows at once.
TEST_F(SecDlgPage, TheEffectiveRightsPanelExplainsTheSelection) {
  Open();
  using V = std::vector<String>;
  TIWTreeView* panel = Page()->tvEffectiveRights;
  EXPECT_THAT(Page()->lbEffectiveRights->Caption(), HasSubstr("select a user or a permission"));
  Select(Page()->tvUsers, "Bob");
  EXPECT_EQ(Keys(panel), (V{"Billing \u2014 direct", "Audit \u2014 through Admins"}));
  EXPECT_EQ(Page()->lbEffectiveRights->Caption(), "Effective rights of Bob: 2");
  Select(Page()->tvPermissions, "Audit");
  EXPECT_EQ(Keys(panel), (V{"alice \u2014 direct; through Admins", "Bob \u2014 through Admins"}));
  ASSERT_EQ(client.Click("btAddPermisson"), 200);  // to Bob
  EXPECT_EQ(Keys(panel),
            (V{"alice \u2014 direct; through Admins", "Bob \u2014 direct; through Admins"}));
  Select(Page()->tvUsers, "Reports", true);  // a permission item explains its user
  EXPECT_EQ(Keys(panel), (V{"Reports \u2014 direct", "Audit \u2014 direct; through Admins"}));
  // A change made on another tab shows when the Users tab is shown again, which the browser
  // does without asking the server.
  Select(Page()->tvGroups, "Audit", true);  // Admins' permission
  ASSERT_EQ(client.Click("btRemovePermGroup"), 200);
  ASSERT_EQ(client.ShowTab("tabPermissions", 0), 200);
  EXPECT_EQ(Keys(panel), (V{"Reports \u2014 direct", "Audit \u2014 direct"}));
  EXPECT_EQ(Page()->lbEffectiveRights->Caption(), "Effective rights of alice: 2");
}

// A permission held by more users than the panel's box shows: the page carries a window of the
// lines (the rest are made only when scrolled to), the caption and the lines asked for all say
// the same as for a short list.
TEST_F(SecDlgPage, APanelOfManyHoldersSendsOnlyTheLinesItShows) {
  TkavUserAccessBindary* grants = db.Manager()->UserBindary()->UserPermissions();
  for (int i = 0; i < 300; ++i) {
    db.AddUser("user" + IntToStr(i));
    grants->Grant("user" + IntToStr(i), "Reports");
  }
  Open();
  Select(Page()->tvPermissions, "Reports");
  EXPECT_EQ(Page()->lbEffectiveRights->Caption(), "Holders of Reports: 301");
  EXPECT_THAT(client.Html(), HasSubstr("alice \u2014 direct"));
  EXPECT_THAT(client.Html(), Not(HasSubstr("user299 \u2014 direct")));
  std::vector<String> keys = Keys(Page()->tvEffectiveRights);
  ASSERT_EQ(keys.size(), 301u);
  EXPECT_EQ(keys.back(), "user299 \u2014 direct");
}

// The panel is worked out again only when its subject or one of its tables changed: its items
// (whose ids are never used again) stay through answers that changed neither.
TEST_F(SecDlgPage, ThePanelIsRebuiltOnlyWhenItsSubjectOrItsTablesChange) {
  Open();
  auto panelIds = [&] {
    std::vector<int64_t> ids;
    TIWTreeViewItems* items = Page()->tvEffectiveRights->Items();
    for (int i = 0; i < items->Count(); ++i) ids.push_back(items->Items(i)->Id());
    return ids;
  };
  Select(Page()->tvUsers, "Bob");
  std::vector<int64_t> shown = panelIds();
  ASSERT_FALSE(shown.empty());
  struct {
    const char* step;
    std::function<void()> act;
    bool rebuilt;
  } steps[] = {
      {"a permission of the same user", [&] { Select(Page()->tvUsers, "Billing", true); }, false},
      {"a group on another tab", [&] { Select(Page()->tvGroups, "Staff"); }, false},
      {"a permission chosen for the grant", [&] { Select(Page()->tvPermissions, "Audit"); }, true},
      {"the user again", [&] { Select(Page()->tvUsers, "Bob"); }, true},
      {"a grant to that user", [&] { ASSERT_EQ(client.Click("btAddPermisson"), 200); }, true},
      {"the tab shown again", [&] { ASSERT_EQ(client.ShowTab("tabPermissions", 0), 200); }, false},
      {"another user", [&] { Select(Page()->tvUsers, "alice"); }, true},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(panelIds() != shown, s.rebuilt) << s.step;
    shown = panelIds();
  }
}

// One version of the data on a page: once another server's grant has been read, the panel no
// longer follows the selection, since the trees beside it do not show that grant; with feedback
// on the page asks to be reopened, and the reopened page shows it all.
TEST_F(SecDlgPage, ThePanelStaysWithTheTreesVersionAfterSomeoneElsesChange) {
  const String reopen = "Someone else changed the security data; reopen the page to see it.";
  struct {
    bool feedback;
    const char* grantee;
  } cases[] = {{true, "alice"}, {false, "<carol & co>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feedback ? "with feedback" : "without feedback");
    Host()->SecurityDlg->SetShowFeedback(c.feedback);
    Open();
    Select(Page()->tvPermissions, "Billing");
    const std::vector<String> before = Keys(Page()->tvEffectiveRights);
    TOwned<TComponent> otherServer(new TComponent(nullptr));
    TkavSecurityManager* other = db.Open(otherServer.get())->SecurityManager();
    ASSERT_TRUE(other->UserBindary()->UserPermissions()->Grant(c.grantee, "Billing"));
    Select(Page()->tvPermissions, "Audit");
    Select(Page()->tvPermissions, "Billing");
    EXPECT_EQ(Keys(Page()->tvEffectiveRights), before);
    EXPECT_EQ(Page()->lbStatus ? Page()->lbStatus->Caption() : String(), c.feedback ? reopen : "");
    ASSERT_EQ(client.Click("btClose"), 200);
    Open();
    Select(Page()->tvPermissions, "Billing");
    EXPECT_EQ(Keys(Page()->tvEffectiveRights).size(), before.size() + 1);
    EXPECT_EQ(Page()->lbStatus ? Page()->lbStatus->Caption() : String(), "");
    ASSERT_EQ(client.Click("btClose"), 200);
  }
}

TEST_F(SecDlgPage, WithoutThePanelThePageKeepsItsSize) {
  Host()->SecurityDlg->SetShowEffectiveRights(false);
  Open();
  EXPECT_EQ(Page()->tvEffectiveRights, nullptr);
  EXPECT_EQ(Page()->tabPermissions->Height(), 420);
}

}  // namespace kav

namespace kav {

// The status line says what each button did, or that it changed nothing; a grant unfolds its
// user so the new item shows. Without the switch there is no status line.
TEST_F(SecDlgPage, TheStatusLineSaysWhatHappened) {
  Open();
  auto status = [&] { return client.Control<TIWLabel>("lbStatus")->Caption(); };
  Select(Page()->tvUsers, "Bob");
  Select(Page()->tvPermissions, "Audit");
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(status(), "Granted Audit to Bob.");
  EXPECT_TRUE(Page()->tvUsers->Items()->Items(3)->Expanded());
  TIWTreeViewItem* granted = Page()->tvUsers->Selected();  // the new item
  EXPECT_EQ(granted->Parent(), Page()->tvUsers->Items()->Items(3));
  EXPECT_EQ(granted->Caption(), HighlightedCaption("Audit"));
  EXPECT_EQ(Page()->tvUsersIndex, granted->Index());
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(status(), "Nothing changed: Bob already holds Audit.");
  Select(Page()->tvUsers, "Billing", true);
  ASSERT_EQ(client.Click("btRemovePermission"), 200);
  EXPECT_EQ(status(), "Revoked Billing from Bob.");

  ASSERT_EQ(client.ShowTab("tabPermissions", 1), 200);
  Select(Page()->tvGroups, "Admins");
  Select(Page()->tvPermGroups, "Audit");
  ASSERT_EQ(client.Click("btAddPermGroup"), 200);
  EXPECT_EQ(status(), "Nothing changed: group Admins already holds Audit.");
  Select(Page()->tvPermGroups, "Reports");
  ASSERT_EQ(client.Click("btAddPermGroup"), 200);
  EXPECT_EQ(status(), "Granted Reports to group Admins.");

  ASSERT_EQ(client.ShowTab("tabPermissions", 2), 200);
  Select(Page()->tvGroupMembers, "Staff");
  Select(Page()->tvUserMembers, "alice");
  ASSERT_EQ(client.Click("btAddPermMembers"), 200);
  EXPECT_EQ(status(), "Added alice to Staff.");
  EXPECT_EQ(ItemKey(Page()->tvGroupMembers->Selected()->Parent()), "Staff");
  ASSERT_EQ(client.Click("btAddPermMembers"), 200);
  EXPECT_EQ(status(), "Nothing changed: alice is already in Staff.");
  Select(Page()->tvGroupMembers, "alice", true);  // the first: Admins'
  ASSERT_EQ(client.Click("btRemovePermMembers"), 200);
  EXPECT_EQ(status(), "Removed alice from Admins.");
  ASSERT_EQ(client.Click("btClose"), 200);

  Host()->SecurityDlg->SetShowFeedback(false);
  Open();
  EXPECT_EQ(Page()->FindComponent("lbStatus"), nullptr);
  Select(Page()->tvUsers, "Bob");
  Select(Page()->tvPermissions, "Reports");
  ASSERT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(ItemKey(Page()->tvUsers->Selected()), "Bob");  // stays, folded
  EXPECT_FALSE(Page()->tvUsers->Selected()->Expanded());
}

// After the user page posts, the user is selected and the status line says so.
TEST_F(SecDlgPage, AnAddedUserIsSelected) {
  Open();
  ASSERT_EQ(client.Click("btAddUser"), 200);
  client.Type("edUserName", "dave");
  ASSERT_EQ(client.Click("cbOK"), 200);
  ASSERT_EQ(client.ActiveForm(), Page());
  ASSERT_NE(Page()->tvUsers->Selected(), nullptr);
  EXPECT_EQ(ItemKey(Page()->tvUsers->Selected()), "dave");
  EXPECT_GE(Page()->tvUsersIndex, 0);
  EXPECT_TRUE(Page()->btEditUser->Enabled());
  EXPECT_EQ(client.Control<TIWLabel>("lbStatus")->Caption(), "Added user dave.");
}

}  // namespace kav
