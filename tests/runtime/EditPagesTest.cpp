// The user and group editing pages, opened from the administration page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWHtml.h>
#include <kav/runtime/uIWEditGroupForm.h>
#include <kav/runtime/uIWEditUserForm.h>
#include <kav/runtime/uIWKeyedTree.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
struct EditPages : ::testing::Test, TPageFixture {
  explicit EditPages(const char* firstSql = nullptr) : TPageFixture(firstSql) {}
  void SetUp() override {
    db.AddUser("alice", "old-secret");
    db.AddGroup("Staff");
    db.AddPermission("Reports");
    db.Manager()->UserBindary()->UserPermissions()->Grant("alice", "Reports");
    Host()->SecurityDlg->SetSecurityManager(db.Manager());
    // The pages as they are without a password policy: these tests type short passwords.
    Host()->SecurityDlg->SetUsePasswordPolicy(UsePolicy);
    Host()->SecurityDlg->OnUserAdded().Set([&](TObject* s, const String& n) { Log(s, "+" + n); });
    Host()->SecurityDlg->OnUserEdited().Set([&](TObject* s, const String& n) { Log(s, "~" + n); });
    Host()->SecurityDlg->OnGroupAdded().Set([&](TObject* s, const String& n) { Log(s, "+" + n); });
    Host()->SecurityDlg->OnGroupEdited().Set([&](TObject* s, const String& n) { Log(s, "~" + n); });
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
  }
  void Log(TObject* sender, const String& what) {
    EXPECT_EQ(sender, Host()->SecurityDlg);
    events.push_back(what);
  }
  TIWSecDlgForm* Admin() const { return As<TIWSecDlgForm>(client.Application().Forms(1)); }
  TIWEditUserForm* UserPage() const { return As<TIWEditUserForm>(client.ActiveForm()); }
  TSQLiteTable* Users() const { return db.Table(kavUsers); }
  std::vector<String> events;
  bool UsePolicy = false;
};

// The pages as applications get them: the password policy on.
struct PolicyEditPages : EditPages {
  PolicyEditPages() { UsePolicy = true; }
  void AddDave(const String& password, bool temporary) {
    ASSERT_EQ(client.Click("btAddUser"), 200);
    client.Type("edUserName", "dave");
    client.Type("edFullName", "Dave Brubeck");
    client.Type("edPassword", password);
    client.Type("edVerify", password);
    client.Type("cbEnabled", "on");
    client.Type("cbTemporaryPassword", temporary ? "on" : "off");
    ASSERT_EQ(client.Click("cbOK"), 200);
  }
};

// The pages as they are without the feedback switch.
struct PlainEditPages : EditPages {
  void SetUp() override {
    Host()->SecurityDlg->SetShowFeedback(false);
    EditPages::SetUp();
  }
};

struct EnabledColumn : EditPages, ::testing::WithParamInterface<const char*> {
  EnabledColumn() : EditPages(GetParam()) {}
};
}  // namespace

TEST_F(EditPages, AddUserWithPasswordThenSignIn) {
  ASSERT_EQ(client.Click("btAddUser"), 200);
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  // Defaults are in place before the page shows.
  EXPECT_EQ(Users()->State(), dsInsert);
  EXPECT_EQ(Users()->FieldByName("AccessCount")->AsInteger(), 0);
  EXPECT_EQ(Users()->FieldByName("CreatedDate")->AsDateTime(), Date());
  EXPECT_FALSE(Users()->FieldByName("CreatedTime")->IsNull());
  EXPECT_TRUE(Users()->FieldByName("Enabled")->AsBoolean());
  client.Type("edUserName", "dave");
  client.Type("edFullName", "Dave D.");
  client.Type("edPassword", "n3w pass");
  client.Type("edVerify", "n3w pass");
  client.Type("cbEnabled", "on");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm(), Admin());
  EXPECT_EQ(events, std::vector<String>{"+dave"});
  ASSERT_TRUE(db.Manager()->UserBindary()->Locate("dave"));
  String stored = Users()->FieldByName("Password")->AsString();
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_THAT(client.Html(), Not(HasSubstr("n3w pass")));
  EXPECT_TRUE(db.Manager()->SignIn("dave", "n3w pass"));
  EXPECT_EQ(ItemKey(Admin()->tvUsers->Items()->Items(2)), "dave");
}

TEST_F(EditPages, DifferingPasswordsKeepThePageOpenAndPostNothing) {
  client.Click("btAddUser");
  client.Type("edUserName", "dave");
  client.Type("edPassword", "one");
  client.Type("edVerify", "two");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  EXPECT_THAT(UserPage()->lbMessage->Caption(), HasSubstr("differ"));
  EXPECT_EQ(Users()->State(), dsInsert);
  EXPECT_THAT(client.Html(), Not(HasSubstr("\"one\"")));
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(db.Count(kavUsers), 1);
  EXPECT_TRUE(events.empty());
}

TEST_F(EditPages, APasswordLongerThanTheHashTakesKeepsThePageOpenAndPostsNothing) {
  const String tooLong(kMaxPasswordBytes + 1, 'p');
  client.Click("btAddUser");
  client.Type("edUserName", "dave");
  client.Type("edPassword", tooLong);
  client.Type("edVerify", tooLong);
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  EXPECT_EQ(UserPage()->lbMessage->Caption(),
            "The password is longer than 511 bytes. Nothing was saved.");
  EXPECT_EQ(Users()->State(), dsInsert);
  const String longest(kMaxPasswordBytes, 'p');
  client.Type("edPassword", longest);
  client.Type("edVerify", longest);
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm(), Admin());
  EXPECT_TRUE(db.Manager()->SignIn("dave", longest));
}

TEST_F(PlainEditPages, RefusedPostShowsTheDatabaseMessageAndKeepsTheRow) {
  client.Click("btAddUser");
  client.Type("edUserName", "alice");  // the unique constraint refuses it
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_THAT(client.Error(), HasSubstr("UNIQUE"));
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  EXPECT_EQ(Users()->State(), dsInsert);
  EXPECT_TRUE(events.empty());
  client.Type("edUserName", "alice2");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(events, std::vector<String>{"+alice2"});
}

// With feedback on, the same refusals in a person's words; the page stays with its row. A
// blank name is refused by the page before any post: the database would take spaces.
TEST_F(EditPages, RefusedPostsAreExplained) {
  struct {
    const char* button;
    const char* field;
    const char* name;
    const char* expected;
  } cases[] = {{"btAddUser", "edUserName", "alice", "A user named alice already exists."},
               {"btAddGroup", "edGroupName", "Staff", "A group named Staff already exists."},
               {"btAddUser", "edUserName", "", "User name is required."},
               {"btAddUser", "edUserName", "  ", "User name is required."},
               {"btAddGroup", "edGroupName", "", "Group name is required."},
               {"btAddGroup", "edGroupName", " \t", "Group name is required."}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.button + String(" '") + c.name + "'");
    ASSERT_EQ(client.Click(c.button), 200);
    client.Type(c.field, c.name);
    ASSERT_EQ(client.Click("cbOK"), 200);
    EXPECT_EQ(client.Error(), HtmlEscape(c.expected));
    EXPECT_NE(client.ActiveForm(), Admin());
    ASSERT_EQ(client.Click("btCancel"), 200);
  }
  EXPECT_EQ(db.Count(kavUsers), 1);
  EXPECT_EQ(db.Count(kavGroups), 1);
  EXPECT_TRUE(events.empty());
}

TEST_F(EditPages, EditUserThroughAPermissionItemKeepsTheSelection) {
  ASSERT_EQ(client.ClickItem("tvUsers", 1), 200);  // alice's permission
  ASSERT_EQ(client.Click("btEditUser"), 200);
  EXPECT_EQ(Users()->State(), dsEdit);
  EXPECT_EQ(Users()->FieldByName("UserName")->AsString(), "alice");
  EXPECT_EQ(Admin()->tvUsersIndex, 1);
  // Empty password boxes leave the stored hash as it was; the page never shows it.
  String before = Users()->FieldByName("Password")->AsString();
  EXPECT_THAT(client.Html(), Not(HasSubstr(before)));
  client.Type("edFullName", "Alice A.");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(events, std::vector<String>{"~alice"});
  ASSERT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_EQ(Users()->FieldByName("FullName")->AsString(), "Alice A.");
  EXPECT_EQ(Users()->FieldByName("Password")->AsString(), before);
}

// Groups by membership, permissions by name with the reason the effective-rights panel gives; a
// membership of a group that no longer exists grants nothing and is not shown.
TEST_F(EditPages, TheUserPageShowsTheUsersGroupsAndPermissionsWithTheirReasons) {
  db.AddGroup("Sales");
  db.AddPermission("audit");
  db.AddPermission("Orders");
  TkavGroupBindary* groups = db.Manager()->GroupBindary();
  groups->GroupMembershipBindary()->AddMember("alice", "Staff");
  groups->GroupMembershipBindary()->AddMember("alice", "Sales");
  groups->GroupPermissions()->Grant("Staff", "Reports");
  groups->GroupPermissions()->Grant("Sales", "Reports");
  groups->GroupPermissions()->Grant("Sales", "audit");
  db.Append(kavGroupMembership, {{"UserName", "alice"}, {"GroupName", "Gone"}});
  db.Append(kavGroupPermissions, {{"GroupName", "Gone"}, {"Permission", "Orders"}});
  client.Perform([&] { Admin()->RefreshUsers(); });
  ASSERT_EQ(client.ClickItem("tvUsers", 0), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  TIWEditUserForm* page = UserPage();
  ASSERT_NE(page->rgPicture, nullptr);
  EXPECT_EQ(page->lbGroups->Caption(), "Groups: Staff, Sales");
  std::vector<String> rights;
  for (TIWLabel* line : page->lbRights) rights.push_back(line->Caption());
  EXPECT_EQ(rights, (std::vector<String>{"audit (through Sales)",
                                         "Reports (direct; through Staff, Sales)"}));
  EXPECT_THAT(client.Html(), HasSubstr(">Reports (direct; through Staff, Sales)<"));
  // The page still edits the row it opened on.
  EXPECT_EQ(Users()->FieldByName("UserName")->AsString(), "alice");
  EXPECT_EQ(Users()->State(), dsEdit);
}

struct EditPagesWithoutPicture : EditPages {
  void SetUp() override {
    Host()->SecurityDlg->SetShowUserPicture(false);
    EditPages::SetUp();
  }
};

TEST_F(EditPagesWithoutPicture, TheUserPageShowsOnlyItsFields) {
  ASSERT_EQ(client.ClickItem("tvUsers", 0), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  EXPECT_EQ(UserPage()->rgPicture, nullptr);
  EXPECT_THAT(client.Html(), Not(HasSubstr("Groups:")));
}

TEST_F(EditPages, MissingColumnOnAddLeavesNothingHalfAdded) {
  db.Manager()->UserBindary()->SetCreatedTimeField("NoSuchColumn");
  ASSERT_EQ(client.Click("btAddUser"), 200);
  EXPECT_THAT(client.Error(), HasSubstr("NoSuchColumn"));
  EXPECT_EQ(client.ActiveForm(), Admin());
  EXPECT_EQ(Users()->State(), dsBrowse);
  EXPECT_EQ(client.Application().FormCount(), 2);
  EXPECT_EQ(db.Count(kavUsers), 1);
}

// The user page shows the row's read-only values, and a new password is hashed at the manager's
// cost (the cost is part of the hash's settings, before its salt).
TEST_F(EditPages, TheUserPageShowsTheRowAndHashesAtTheManagersCost) {
  TSQLiteTable* users = Users();
  ASSERT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
  users->Edit();
  users->FieldByName("AccessCount")->SetAsInteger(7);
  users->FieldByName("CreatedDate")->SetAsDateTime(EncodeDate(2024, 2, 29));
  users->FieldByName("LastAccess")->SetAsDateTime(EncodeDate(2025, 1, 2));
  users->Post();
  ASSERT_EQ(client.ClickItem("tvUsers", 0), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  EXPECT_EQ(UserPage()->lbAccessCount->Text(), "7");
  EXPECT_EQ(UserPage()->lbCreatedDate->Text(), users->FieldByName("CreatedDate")->AsString());
  EXPECT_EQ(UserPage()->lbLastAccess->Text(), users->FieldByName("LastAccess")->AsString());
  EXPECT_NE(UserPage()->lbCreatedDate->Text(), UserPage()->lbLastAccess->Text());
  client.Type("edPassword", "n3w");
  client.Type("edVerify", "n3w");
  ASSERT_EQ(client.Click("cbOK"), 200);
  // "$y$PARAMS$SALT$HASH" to "$y$PARAMS".
  auto params = [](const String& hash) {
    const String salted = hash.substr(0, hash.rfind('$'));
    return salted.substr(0, salted.rfind('$'));
  };
  ASSERT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_EQ(params(users->FieldByName("Password")->AsString()),
            params(HashPassword("n3w", db.Manager()->PasswordCost())));
}

TEST_F(EditPages, GroupAddEditAndCancel) {
  ASSERT_EQ(client.Click("btAddGroup"), 200);
  client.Type("edGroupName", "Sales");
  client.Type("edGroupDescription", "Sells");
  ASSERT_EQ(client.Click("cbOK"), 200);
  ASSERT_TRUE(db.Manager()->GroupBindary()->Locate("Sales"));
  EXPECT_EQ(db.Table(kavGroups)->FieldByName("Description")->AsString(), "Sells");
  ASSERT_EQ(client.Click("btAddGroup"), 200);
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(db.Count(kavGroups), 2);
  ASSERT_EQ(client.ClickItem("tvGroups", 1), 200);  // Sales
  ASSERT_EQ(client.Click("btEditGroup"), 200);
  client.Type("edGroupName", "Sales EU");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(events, (std::vector<String>{"+Sales", "~Sales EU"}));
  EXPECT_EQ(ItemKey(Admin()->tvGroups->Items()->Items(1)), "Sales EU");
  EXPECT_TRUE(db.Manager()->GroupBindary()->Locate("Sales EU"));
}

// When the application hears of an added or edited user or group, every tree already shows the
// tables as they are now: the page's own change, another session's, and the members.
TEST_F(EditPages, TheEventFiresAfterEveryTreeIsRebuilt) {
  using V = std::vector<String>;
  db.Manager()->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff");
  TkavSQLiteSecurity* other = db.Open(Host());
  V seen;
  auto look = [&](TObject*, const String& name) {
    for (TIWTreeView* tree :
         {Admin()->tvUsers, Admin()->tvUserMembers, Admin()->tvGroups, Admin()->tvGroupMembers})
      for (int i = 0; i < tree->Items()->Count(); ++i) {
        TIWTreeViewItem* item = tree->Items()->Items(i);
        seen.push_back(tree->Name() + ":" + (item->Parent() ? "  " : "") + ItemKey(item));
      }
    seen.push_back("event " + name);
  };
  Host()->SecurityDlg->OnUserAdded().Set(look);
  Host()->SecurityDlg->OnGroupEdited().Set(look);

  ASSERT_EQ(client.Click("btAddUser"), 200);
  client.Type("edUserName", "dave");
  other->Table(kavGroups)->Append();
  other->Table(kavGroups)->FieldByName("GroupName")->SetAsString("Outside");
  other->Table(kavGroups)->Post();
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(seen,
            (V{"tvUsers:alice", "tvUsers:  Reports", "tvUsers:dave", "tvUserMembers:alice",
               "tvUserMembers:dave", "tvGroups:Staff", "tvGroups:Outside", "tvGroupMembers:Staff",
               "tvGroupMembers:Outside", "tvGroupMembers:  alice", "event dave"}));

  seen.clear();
  ASSERT_EQ(client.ClickItem("tvGroups", 1), 200);  // Outside
  ASSERT_EQ(client.Click("btEditGroup"), 200);
  client.Type("edGroupName", "Outside EU");
  other->Table(kavUsers)->Append();
  other->Table(kavUsers)->FieldByName("UserName")->SetAsString("erin");
  other->Table(kavUsers)->Post();
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(seen, (V{"tvUsers:alice", "tvUsers:  Reports", "tvUsers:dave", "tvUsers:erin",
                     "tvUserMembers:alice", "tvUserMembers:dave", "tvUserMembers:erin",
                     "tvGroups:Staff", "tvGroups:Outside EU", "tvGroupMembers:Staff",
                     "tvGroupMembers:Outside EU", "tvGroupMembers:  alice", "event Outside EU"}));
}

// Another session changes the row an editing page shows. When it changed a field the page
// changes too, OK is refused in words and the page stays with its row; opening the page again
// shows the other's value. A sign-in meanwhile (its access count) leaves a new password alone.
TEST_F(EditPages, AFieldSomeoneElseChangedWhileThePageWasOpenIsNotOverwritten) {
  TkavSQLiteSecurity* other = db.Open(Host());
  struct {
    TkavSecurityTable table;
    const char* tree;
    const char* button;
    const char* field;
    const char* column;
    const char* key;
    const char* message;
  } cases[] = {{kavUsers, "tvUsers", "btEditUser", "edFullName", "FullName", "alice",
                "This user was changed by someone else; reload to see the change."},
               {kavGroups, "tvGroups", "btEditGroup", "edGroupDescription", "Description", "Staff",
                "This group was changed by someone else; reload to see the change."}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(client.ClickItem(c.tree, 0), 200);
    ASSERT_EQ(client.Click(c.button), 200);
    TIWAppForm* page = client.ActiveForm();
    client.Type(c.field, "Mine");
    TSQLiteTable* theirs = other->Table(c.table);
    ASSERT_TRUE(theirs->Locate(c.table == kavUsers ? "UserName" : "GroupName", c.key));
    theirs->Edit();
    theirs->FieldByName(c.column)->SetAsString("Theirs");
    theirs->Post();
    ASSERT_EQ(client.Click("cbOK"), 200);
    EXPECT_EQ(client.Error(), HtmlEscape(c.message));
    EXPECT_EQ(client.ActiveForm(), page);
    EXPECT_EQ(db.Table(c.table)->State(), dsEdit);
    ASSERT_EQ(client.Click("btCancel"), 200);
    ASSERT_EQ(client.ClickItem(c.tree, 0), 200);
    ASSERT_EQ(client.Click(c.button), 200);
    EXPECT_THAT(client.Html(), HasSubstr("value=\"Theirs\""));
    ASSERT_EQ(client.Click("btCancel"), 200);
  }
  EXPECT_TRUE(events.empty());

  ASSERT_EQ(client.ClickItem("tvUsers", 0), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  client.Type("edPassword", "n3w");
  client.Type("edVerify", "n3w");
  ASSERT_TRUE(other->SecurityManager()->SignIn("alice", "old-secret"));
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(events, std::vector<String>{"~alice"});
  ASSERT_TRUE(db.Manager()->UserBindary()->Locate("alice"));
  EXPECT_EQ(Users()->FieldByName("AccessCount")->AsInteger(), 1);
  EXPECT_TRUE(db.Manager()->SignIn("alice", "n3w"));
}

// Tables freed while an editing page is open (a session's data module gone): OK reports it and
// writes nothing, Cancel still leaves the page.
TEST(EditPagesOnFreedTables, OKSaysSoAndCancelLeaves) {
  for (const char* button : {"btAddUser", "btAddGroup"}) {
    for (const char* leave : {"cbOK", "btCancel"}) {
      SCOPED_TRACE(std::string(button) + " then " + leave);
      TPageFixture page;
      TOwned<TComponent> module(new TComponent(nullptr));
      TkavSQLiteSecurity* session = page.db.Open(module.get());
      page.Host()->SecurityDlg->SetSecurityManager(session->SecurityManager());
      page.client.Perform([&] { page.Host()->SecurityDlg->Execute(); });
      ASSERT_EQ(page.client.Click(button), 200);
      page.client.Type(String(button) == "btAddUser" ? "edUserName" : "edGroupName", "dave");
      module.reset();
      ASSERT_EQ(page.client.Click(leave), 200);
      if (String(leave) == "cbOK") {
        EXPECT_THAT(page.client.Error(), HasSubstr("table is gone"));
        EXPECT_THAT(page.client.ActiveForm()->ClassName(), HasSubstr("TIWEdit"));
      } else {
        EXPECT_EQ(page.client.ActiveForm()->ClassName(), "TIWSecDlgForm");
      }
      EXPECT_EQ(page.db.Count(kavUsers) + page.db.Count(kavGroups), 0);
    }
  }
}

// The check box writes "true"/"false", which the sign-in reads through the core's truth table,
// whatever the column's type.
TEST_P(EnabledColumn, AddedUserIsEnabled) {
  ASSERT_EQ(client.Click("btAddUser"), 200);
  client.Type("edUserName", "erin");
  client.Type("edPassword", "pw");
  client.Type("edVerify", "pw");
  ASSERT_EQ(client.Click("cbOK"), 200);
  ASSERT_EQ(events, std::vector<String>{"+erin"});
  EXPECT_TRUE(db.Manager()->SignIn("erin", "pw"));
  // And unticking it disables the user.
  db.Manager()->SignOut();
  ASSERT_EQ(client.ClickItem("tvUsers", 2), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  client.Type("cbEnabled", "off");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_FALSE(db.Manager()->SignIn("erin", "pw"));
}

INSTANTIATE_TEST_SUITE_P(
    ColumnTypes, EnabledColumn,
    ::testing::Values(
        R"(CREATE TABLE "Users" (ID INTEGER PRIMARY KEY, UserName TEXT NOT NULL UNIQUE,
             FullName TEXT, Password TEXT, AccessCount INTEGER, CreatedDate DATE,
             CreatedTime TIME, Enabled TEXT, LastAccess DATE, LastAccessTime TIME))",
        R"(CREATE TABLE "Users" (ID INTEGER PRIMARY KEY, UserName TEXT NOT NULL UNIQUE,
             FullName TEXT, Password TEXT, AccessCount INTEGER, CreatedDate DATE,
             CreatedTime TIME, Enabled INTEGER, LastAccess DATE, LastAccessTime TIME))",
        R"(CREATE TABLE "Users" (ID INTEGER PRIMARY KEY, UserName TEXT NOT NULL UNIQUE,
             FullName TEXT, Password TEXT, AccessCount INTEGER, CreatedDate DATE,
             CreatedTime TIME, Enabled BOOLEAN, LastAccess DATE, LastAccessTime TIME))"));

}  // namespace kav

namespace kav {

TEST_F(PolicyEditPages, APasswordThePolicyRefusesIsNamedAndNothingIsSaved) {
  struct {
    const char *password, *message;
  } cases[] = {
      {"a", "Choose a longer password: at least 12 characters."},
      {"password1234", "This password is too common; choose another."},
      {"dave-brubeck-42", "Choose a password without the user name or full name."},
  };
  for (auto& c : cases) {
    AddDave(c.password, false);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm") << c.password;
    EXPECT_EQ(UserPage()->lbMessage->Caption(), c.message);
    EXPECT_EQ(Users()->State(), dsInsert);
    ASSERT_EQ(client.Click("btCancel"), 200);
  }
  EXPECT_EQ(db.Count(kavUsers), 1);
  // No password at all is no password to judge: the user cannot sign in until given one.
  AddDave("", false);
  EXPECT_EQ(client.ActiveForm(), Admin());
  EXPECT_FALSE(db.Manager()->SignIn("dave", ""));
}

TEST_F(PolicyEditPages, APasswordMarkedTemporaryMustBeChangedAfterSignIn) {
  AddDave("sunflower-lantern-nine", true);
  ASSERT_EQ(client.ActiveForm(), Admin());
  ASSERT_TRUE(db.Manager()->SignIn("dave", "sunflower-lantern-nine"));
  EXPECT_TRUE(db.Manager()->MustChangePassword());
  // The box shows the flag when the user is edited again, and unticking it lifts it.
  ASSERT_EQ(client.ClickItem("tvUsers", 2), 200);
  ASSERT_EQ(client.Click("btEditUser"), 200);
  EXPECT_TRUE(UserPage()->cbTemporaryPassword->IsChecked());
  client.Type("cbTemporaryPassword", "off");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_FALSE(db.Manager()->MustChangePassword());
}

TEST_F(EditPages, WithoutThePolicyOrItsColumnNoPasswordIsTemporary) {
  ASSERT_EQ(client.Click("btAddUser"), 200);
  EXPECT_FALSE(UserPage()->cbTemporaryPassword->IsVisible());
  EXPECT_THAT(client.Html(), Not(HasSubstr("cbTemporaryPassword")));
}

TEST_F(PolicyEditPages, AUsersTableWithoutTheColumnOffersNoTemporaryPassword) {
  ASSERT_EQ(client.Click("btAddUser"), 200);
  EXPECT_TRUE(UserPage()->cbTemporaryPassword->IsVisible());
  ASSERT_EQ(client.Click("btCancel"), 200);
  db.Manager()->UserBindary()->SetMustChangePasswordField("NoSuchColumn");
  ASSERT_EQ(client.Click("btAddUser"), 200);
  EXPECT_FALSE(UserPage()->cbTemporaryPassword->IsVisible());
  client.Type("edUserName", "dave");
  client.Type("edPassword", "sunflower-lantern-nine");
  client.Type("edVerify", "sunflower-lantern-nine");
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm(), Admin());
  EXPECT_TRUE(db.Manager()->SignIn("dave", "sunflower-lantern-nine"));
  EXPECT_FALSE(db.Manager()->MustChangePassword());
}

}  // namespace kav
