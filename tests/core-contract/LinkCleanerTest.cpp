#include <gtest/gtest.h>

#include "SecurityDatabase.h"

namespace kav {

namespace {
struct StaleRights : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  void SetUp() override {
    db.AddUser("bob", "pw");
    db.AddGroup("Staff");
    db.AddPermission("Billing");
    ASSERT_TRUE(m->UserBindary()->UserPermissions()->Grant("bob", "Billing"));
    ASSERT_TRUE(m->GroupBindary()->GroupPermissions()->Grant("Staff", "Billing"));
    ASSERT_TRUE(m->GroupBindary()->GroupMembershipBindary()->AddMember("bob", "Staff"));
  }
  void DeleteRow(TkavSecurityTable t, const String& field, const String& value) {
    ASSERT_TRUE(db.Table(t)->Locate(field, value));
    db.Table(t)->Edit();
    db.Table(t)->Delete();
  }
};
}  // namespace

TEST_F(StaleRights, DeletedUserTakesItsGrantsAndMemberships) {
  DeleteRow(kavUsers, "UserName", "bob");
  EXPECT_EQ(db.Count(kavUserPermissions), 0);
  EXPECT_EQ(db.Count(kavGroupMembership), 0);
  EXPECT_EQ(db.Count(kavGroupPermissions), 1);
  db.AddUser("bob", "pw2");
  ASSERT_TRUE(m->SignIn("bob", "pw2"));
  EXPECT_FALSE(m->HasPermission("Billing"));
}

TEST_F(StaleRights, DeletedGroupTakesItsGrantsAndMemberships) {
  DeleteRow(kavGroups, "GroupName", "Staff");
  EXPECT_EQ(db.Count(kavGroupPermissions), 0);
  EXPECT_EQ(db.Count(kavGroupMembership), 0);
  EXPECT_EQ(db.Count(kavUserPermissions), 1);
}

TEST_F(StaleRights, RenamingDropsTheOldNamesRows) {
  TSQLiteTable* users = db.Table(kavUsers);
  ASSERT_TRUE(users->Locate("UserName", "bob"));
  users->Edit();
  users->FieldByName("FullName")->SetAsString("Bob B.");  // not a rename: rows stay
  users->Post();
  EXPECT_EQ(db.Count(kavUserPermissions), 1);
  users->Edit();
  users->FieldByName("UserName")->SetAsString("rob");
  users->Post();
  EXPECT_EQ(db.Count(kavUserPermissions), 0);
  EXPECT_EQ(db.Count(kavGroupMembership), 0);
}

TEST_F(StaleRights, RowsLeftFromAnotherSessionDoNotPassToANewUser) {
  // Another program deleted the user without the core watching; its rows remain.
  TOwned<TComponent> other(new TComponent(nullptr));
  TkavSQLiteSecurity* second = db.Open(other.get());
  second->Connection()->ExecSQL(R"(DELETE FROM "Users" WHERE UserName = 'bob')");
  EXPECT_EQ(db.Count(kavUserPermissions), 1);
  db.AddUser("bob", "new");
  EXPECT_EQ(db.Count(kavUserPermissions), 0);
  EXPECT_EQ(db.Count(kavGroupMembership), 0);
}

}  // namespace kav
