#include <gtest/gtest.h>

#include <kav/core-contract/uKavBindingChecks.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
struct Bindaries : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  void SetUp() override {
    db.AddUser("alice");
    db.AddUser("Bob");
    db.AddGroup("Staff");
    db.AddPermission("Reports");
    db.AddPermission("Billing");
  }
};
}  // namespace

TEST_F(Bindaries, LocateLeavesTheTableOnTheRowAndMatchesCaseExactly) {
  EXPECT_TRUE(m->UserBindary()->Locate("Bob"));
  EXPECT_EQ(db.Table(kavUsers)->FieldByName("UserName")->AsString(), "Bob");
  EXPECT_FALSE(m->UserBindary()->Locate("bob"));
  EXPECT_EQ(db.Table(kavUsers)->FieldByName("UserName")->AsString(), "Bob");
  EXPECT_TRUE(m->GroupBindary()->Locate("Staff"));
  EXPECT_FALSE(m->GroupBindary()->Locate("STAFF"));
  EXPECT_TRUE(m->PermissionBindary()->Locate("Billing"));
  EXPECT_FALSE(m->PermissionBindary()->Locate("billing"));
}

TEST_F(Bindaries, GrantAndRevokeAnswerWhetherARowChanged) {
  TkavUserAccessBindary* grants = m->UserBindary()->UserPermissions();
  struct {
    const char* step;
    std::function<bool()> call;
    bool answer;
  } steps[] = {
      {"grant", [&] { return grants->Grant("alice", "Reports"); }, true},
      {"grant again", [&] { return grants->Grant("alice", "Reports"); }, false},
      {"grant other case", [&] { return grants->Grant("alice", "reports"); }, false},
      {"grant unknown user", [&] { return grants->Grant("nobody", "Reports"); }, false},
      {"grant unknown permission", [&] { return grants->Grant("alice", "Nothing"); }, false},
      {"locate pair",
       [&] {
         return grants->Locate(VarArrayOf({"alice", "Reports"}));
       },
       true},
      {"locate other case",
       [&] {
         return grants->Locate(VarArrayOf({"Alice", "Reports"}));
       },
       false},
      {"revoke other case", [&] { return grants->Revoke("alice", "REPORTS"); }, false},
      {"revoke", [&] { return grants->Revoke("alice", "Reports"); }, true},
      {"revoke again", [&] { return grants->Revoke("alice", "Reports"); }, false},
  };
  for (auto& s : steps) EXPECT_EQ(s.call(), s.answer) << s.step;
  EXPECT_EQ(db.Count(kavUserPermissions), 0);

  TkavGroupAccessBindary* groupGrants = m->GroupBindary()->GroupPermissions();
  EXPECT_TRUE(groupGrants->Grant("Staff", "Billing"));
  EXPECT_FALSE(groupGrants->Grant("Staff", "Billing"));
  EXPECT_FALSE(groupGrants->Grant("staff", "Billing"));
  EXPECT_TRUE(groupGrants->Revoke("Staff", "Billing"));
}

TEST_F(Bindaries, MembershipAddAndRemove) {
  TkavGroupMembershipBindary* members = m->GroupBindary()->GroupMembershipBindary();
  EXPECT_TRUE(members->AddMember("Bob", "Staff"));
  EXPECT_FALSE(members->AddMember("Bob", "Staff"));
  EXPECT_FALSE(members->AddMember("bob", "Staff"));
  EXPECT_FALSE(members->AddMember("Bob", "Nobody"));
  EXPECT_TRUE(members->Locate(VarArrayOf({"Bob", "Staff"})));
  EXPECT_FALSE(members->Locate(VarArrayOf({"Staff", "Bob"})));
  EXPECT_FALSE(members->RemoveMember("alice", "Staff"));
  EXPECT_TRUE(members->RemoveMember("Bob", "Staff"));
  EXPECT_FALSE(members->Locate(VarArrayOf({"Bob", "Staff"})));
}

TEST_F(Bindaries, GrantRacedBySecondConnectionAnswersFalse) {
  TOwned<TComponent> other(new TComponent(nullptr));
  TkavSQLiteSecurity* second = db.Open(other.get());
  TkavUserAccessBindary* mine = m->UserBindary()->UserPermissions();
  // Our table has read its rows before the other session's grant is committed.
  EXPECT_FALSE(mine->Locate(VarArrayOf({"alice", "Reports"})));
  EXPECT_TRUE(
      second->SecurityManager()->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  EXPECT_FALSE(mine->Grant("alice", "Reports"));
  EXPECT_EQ(db.Count(kavUserPermissions), 1);
  EXPECT_TRUE(mine->Revoke("alice", "Reports"));
  EXPECT_FALSE(
      second->SecurityManager()->UserBindary()->UserPermissions()->Revoke("alice", "Reports"));
}

TEST_F(Bindaries, FieldSettingNamingNoColumnRaisesDatabaseError) {
  m->UserBindary()->SetUserNameField("Login");
  EXPECT_THROW(m->UserBindary()->Locate("alice"), EDatabaseError);
  m->UserBindary()->SetUserNameField("UserName");
  m->UserBindary()->UserPermissions()->SetPermissionField("Right");
  EXPECT_THROW(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"), EDatabaseError);
  EXPECT_EQ(db.Table(kavUserPermissions)->State(), dsBrowse);
}

TEST_F(Bindaries, DataSourceClearedWhenDestroyedAndMissingDataSetIsReported) {
  auto* source = new TDataSource(nullptr);
  m->PermissionBindary()->SetDataSource(source);
  source->Free();
  EXPECT_EQ(m->PermissionBindary()->DataSource(), nullptr);
  try {
    m->PermissionBindary()->Locate("Reports");
    FAIL();
  } catch (const EkavSecurityError& e) {
    EXPECT_EQ(e.Message(), "The SecurityManager's PermissionBindary has no DataSet");
  }
}

TEST_F(Bindaries, BindingChecksReportTheFirstGapInTheirOrder) {
  const char* expected[] = {
      "You must specify a DataSource for the SecurityManager's UserBindary.",
      "You must specify a DataSet for the DataSource of the SecurityManager's UserBindary.",
      "You must specify a DataSource for the SecurityManager's UserBindary.UserPermissions.",
      "You must specify a DataSet for the DataSource of the SecurityManager's "
      "UserBindary.UserPermissions.",
      "You must specify a DataSource for the SecurityManager's GroupBindary.",
      "You must specify a DataSet for the DataSource of the SecurityManager's GroupBindary.",
      "You must specify a DataSource for the SecurityManager's GroupBindary.GroupPermissions.",
      "You must specify a DataSet for the DataSource of the SecurityManager's "
      "GroupBindary.GroupPermissions.",
      "You must specify a DataSource for the SecurityManager's "
      "GroupBindary.GroupMembershipBindary.",
      "You must specify a DataSet for the DataSource of the SecurityManager's "
      "GroupBindary.GroupMembershipBindary.",
      "You must specify a DataSource for the SecurityManager's PermissionBindary.",
      "You must specify a DataSet for the DataSource of the SecurityManager's "
      "PermissionBindary.",
  };
  TkavSecurityManager bare(nullptr);
  TOwned<TComponent> sources(new TComponent(nullptr));
  std::vector<TkavBindary*> bindaries = bare.Bindaries();
  // Mend the gaps one at a time: each check then reports the next one.
  for (size_t i = 0; i < std::size(expected); ++i) {
    try {
      CheckSecurityBindings(&bare);
      FAIL() << "no error at step " << i;
    } catch (const EkavSecurityError& e) {
      EXPECT_EQ(e.Message(), expected[i]);
    }
    TkavBindary* b = bindaries[i / 2];
    if (i % 2 == 0)
      b->SetDataSource(new TDataSource(sources.get()));
    else
      b->DataSource()->SetDataSet(db.Table(kavUsers));
  }
  EXPECT_NO_THROW(CheckSecurityBindings(&bare));
}

}  // namespace kav
