// A page that needs a permission closes, and runs nothing, once its user no longer holds it:
// the administration page, the editing pages opened from it, and the policy designer.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

namespace {
constexpr const char* kAdmin = "Security administration";

struct Guarded : ::testing::Test, TPageFixture {
  TOwned<TComponent> other{new TComponent(nullptr)};

  void SetUp() override {
    db.AddUser("root", "pw");
    db.AddUser("ann");
    db.AddGroup("Admins");
    db.AddPermission(kAdmin);
    db.AddPermission("Billing");
    TkavSecurityManager* m = db.Manager();
    m->GroupBindary()->GroupPermissions()->Grant("Admins", kAdmin);
    m->GroupBindary()->GroupMembershipBindary()->AddMember("root", "Admins");
    ASSERT_TRUE(m->SignIn("root", "pw"));
    Host()->SecurityDlg->SetSecurityManager(m);
    Host()->SecurityDlg->SetRequiredPermission(kAdmin);
  }
  // Another administrator, in another session, takes the right away.
  void Revoke() {
    TkavSQLiteSecurity* elsewhere = db.Open(other.get());
    ASSERT_TRUE(
        elsewhere->SecurityManager()->GroupBindary()->GroupPermissions()->Revoke("Admins", kAdmin));
  }
  int Grants() { return db.Count(kavUserPermissions); }
};
}  // namespace

TEST_F(Guarded, TheAdministrationPageClosesAtTheNextEventAndRunsNothing) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  auto* page = As<TIWSecDlgForm>(client.ActiveForm());
  ASSERT_EQ(client.ClickItem("tvUsers", 1), 200);        // ann
  ASSERT_EQ(client.ClickItem("tvPermissions", 1), 200);  // Billing
  ASSERT_TRUE(page->btAddPermisson->Enabled());
  Revoke();
  EXPECT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_EQ(client.Error(), HtmlEscape("You no longer hold the permission \"Security "
                                       "administration\", so the page was closed."));
}

TEST_F(Guarded, AnEditingPageClosesWithTheAdministrationPage) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  ASSERT_EQ(client.Click("btAddUser"), 200);
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  Revoke();
  client.Type("edUserName", "newcomer");
  EXPECT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_FALSE(db.Table(kavUsers)->Locate("UserName", "newcomer"));
}

// Each editing page, adding or editing a user or a group: the right lost while it is open, OK
// closes it with the administration page and writes nothing that another connection could read.
TEST_F(Guarded, EveryEditingPageClosesAtOKAndWritesNothing) {
  db.Append(kavGroups, {{"GroupName", "Staff"}});
  const struct {
    const char* Tree;  // the item to select first, when the page edits one
    int Item;
    const char* Button;
    const char* Page;
    const char* Edit;
    TkavSecurityTable Table;
    const char* Column;
  } cases[] = {
      {nullptr, 0, "btAddUser", "TIWEditUserForm", "edUserName", kavUsers, "UserName"},
      {"tvUsers", 1, "btEditUser", "TIWEditUserForm", "edFullName", kavUsers, "FullName"},
      {nullptr, 0, "btAddGroup", "TIWEditGroupForm", "edGroupName", kavGroups, "GroupName"},
      {"tvGroups", 2, "btEditGroup", "TIWEditGroupForm", "edGroupDescription", kavGroups,
       "Description"},
  };
  TkavSQLiteSecurity* reader = db.Open(other.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button);
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    if (c.Tree) ASSERT_EQ(client.ClickItem(c.Tree, c.Item), 200);
    ASSERT_EQ(client.Click(c.Button), 200);
    ASSERT_EQ(client.ActiveForm()->ClassName(), c.Page);
    Revoke();
    client.Type(c.Edit, "written after the loss");
    EXPECT_EQ(client.Click("cbOK"), 200);
    EXPECT_EQ(client.ActiveForm(), Host());
    EXPECT_NE(client.Error().find("no longer hold"), String::npos);
    EXPECT_FALSE(reader->Table(c.Table)->Locate(c.Column, "written after the loss"));
    EXPECT_EQ(db.Table(c.Table)->State(), dsBrowse);
    ASSERT_TRUE(
        reader->SecurityManager()->GroupBindary()->GroupPermissions()->Grant("Admins", kAdmin));
  }
}

TEST_F(Guarded, AReloadAfterTheLossShowsTheCallingPage) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  Revoke();
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_NE(client.Error().find("no longer hold"), String::npos);
}

TEST_F(Guarded, WithoutThePermissionNoPageOpensAndWithoutTheSettingNoneIsNeeded) {
  Revoke();
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_EQ(client.Error(),
            HtmlEscape("You do not hold the permission \"Security administration\"."));
  Host()->SecurityDlg->SetRequiredPermission("");
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");
}

TEST_F(Guarded, ThePolicyDesignerClosesToo) {
  auto* policy = new TkavFormPolicy(Host());
  policy->SetSecurityManager(db.Manager());
  auto* dialog = new TkavIWFormPolicyDlg(Host());
  dialog->SetFormPolicy(policy);
  dialog->SetRequiredPermission(kAdmin);
  client.Perform([&] { dialog->Execute(); });
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
  Revoke();
  EXPECT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_NE(client.Error().find("no longer hold"), String::npos);
}

}  // namespace kav
