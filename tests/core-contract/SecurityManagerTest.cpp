#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <kav/core-contract/uKavAuditTrail.h>

#include "SecurityDatabase.h"

namespace kav {

namespace {
struct Manager : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
};
}  // namespace

TEST_F(Manager, SignInRefusesEveryWrongCaseAlike) {
  db.AddUser("alice", "pw");
  db.AddUser("off", "pw", false);
  db.AddUser("textflag", "pw", "TRUE");
  db.Append(kavUsers, {{"UserName", "clear"}, {"Password", "pw"}});  // not a hash
  db.Append(kavUsers, {{"UserName", "empty"}, {"Password", ""}});
  struct {
    const char* user;
    const char* password;
    bool signedIn;
  } cases[] = {{"alice", "pw", true},   {"alice", "PW", false}, {"Alice", "pw", false},
               {"nobody", "pw", false}, {"off", "pw", false},   {"textflag", "pw", true},
               {"clear", "pw", false},  {"empty", "", false},   {"", "", false}};
  for (auto& c : cases) {
    EXPECT_EQ(m->SignIn(c.user, c.password), c.signedIn) << c.user << "/" << c.password;
    EXPECT_EQ(m->SignedIn(), c.signedIn);
    EXPECT_EQ(m->SignedInUser(), c.signedIn ? c.user : "");
  }
}

TEST_F(Manager, SignInCountsTheAccessAndStampsIt) {
  db.AddUser("alice", "pw");
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  TSQLiteTable* users = db.Table(kavUsers);
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  EXPECT_EQ(users->FieldByName("AccessCount")->AsInteger(), 2);
  EXPECT_EQ(users->FieldByName("LastAccess")->AsDateTime(), Date());
  EXPECT_FALSE(users->FieldByName("LastAccessTime")->IsNull());
}

// Another session signs the same user in between our read of the row and our write of it.
TEST_F(Manager, SignInsRacingOnOneUserAreBothCounted) {
  db.AddUser("alice", "pw");
  TOwned<TComponent> owner(new TComponent(nullptr));
  TkavSecurityManager* other = db.Open(owner.get())->SecurityManager();
  TSQLiteTable* users = db.Table(kavUsers);
  bool raced = false;
  users->BeforePost().Set([&](TDataSet*) {
    if (raced) return;
    raced = true;
    ASSERT_TRUE(other->SignIn("alice", "pw"));
  });
  EXPECT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(raced);
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  EXPECT_EQ(users->FieldByName("AccessCount")->AsInteger(), 2);
}

// Sessions on connections of their own sign one user in at once: every sign-in is counted and
// in the audit trail.
TEST_F(Manager, SignInsAtOnceFromManySessionsAreAllCountedAndRecorded) {
  db.AddUser("alice", "pw");
  constexpr int kSessions = 6, kSignIns = 8;
  std::vector<TOwned<TComponent>> owners;
  std::vector<TkavSecurityManager*> sessions;
  for (int i = 0; i < kSessions; ++i) {
    owners.emplace_back(new TComponent(nullptr));
    TkavSQLiteSecurity* security = db.Open(owners.back().get());
    security->UseAuditTrail();
    sessions.push_back(security->SecurityManager());
  }
  std::latch start(kSessions);
  std::atomic<int> signedIn = 0;
  std::vector<std::thread> threads;
  for (TkavSecurityManager* session : sessions)
    threads.emplace_back([&, session] {
      start.arrive_and_wait();
      for (int i = 0; i < kSignIns; ++i) signedIn += session->SignIn("alice", "pw");
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(signedIn, kSessions * kSignIns);
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  EXPECT_EQ(db.Table(kavUsers)->FieldByName("AccessCount")->AsInteger(), kSessions * kSignIns);
  int64_t recorded = -1;
  db.Security()->Connection()->Run(
      R"(SELECT count(*) FROM (SELECT "Action" FROM "AuditTrail" UNION ALL
                               SELECT "Action" FROM "AuditPending") WHERE "Action" = ?)",
      {kavAudit::SignIn}, [&](const TSQLiteStatement& row) { recorded = row.ColumnInteger(0); });
  EXPECT_EQ(recorded, kSessions * kSignIns);
}

TEST_F(Manager, PasswordChangeForTheSignedInUserOnly) {
  db.AddUser("alice", "old");
  EXPECT_FALSE(m->IsCurrentPassword("old"));
  EXPECT_THROW(m->ModifyPassword("new"), EkavSecurityError);
  ASSERT_TRUE(m->SignIn("alice", "old"));
  EXPECT_TRUE(m->IsCurrentPassword("old"));
  EXPECT_FALSE(m->IsCurrentPassword("Old"));
  m->ModifyPassword("new");
  EXPECT_FALSE(m->IsCurrentPassword("old"));
  EXPECT_TRUE(m->IsCurrentPassword("new"));
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  String stored = db.Table(kavUsers)->FieldByName("Password")->AsString();
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(stored.find("new"), String::npos);
  m->SignOut();
  EXPECT_FALSE(m->SignIn("alice", "old"));
  EXPECT_TRUE(m->SignIn("alice", "new"));
}

TEST_F(Manager, PermissionsHeldDirectlyOrThroughAnExistingGroup) {
  db.AddUser("alice", "pw");
  db.AddGroup("Staff");
  for (const char* p : {"Direct", "ViaGroup", "Nobody"}) db.AddPermission(p);
  ASSERT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Direct"));
  ASSERT_TRUE(m->GroupBindary()->GroupPermissions()->Grant("Staff", "ViaGroup"));
  ASSERT_TRUE(m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  EXPECT_FALSE(m->HasPermission("Direct"));  // nobody signed in
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->HasPermission("Direct"));
  EXPECT_TRUE(m->HasPermission("ViaGroup"));
  EXPECT_FALSE(m->HasPermission("Nobody"));
  EXPECT_FALSE(m->HasPermission("direct"));
  // Disabled after signing in: nothing is held any longer.
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  db.Table(kavUsers)->Edit();
  db.Table(kavUsers)->FieldByName("Enabled")->SetAsBoolean(false);
  db.Table(kavUsers)->Post();
  EXPECT_FALSE(m->HasPermission("Direct"));
}

// Held through a group: any of the user's groups, as long as the group still has its row;
// membership rows of another user, even one differing only in case, give nothing.
TEST_F(Manager, EveryGroupOfTheUserIsAskedAndOnlyHers) {
  for (const char* u : {"alice", "ALICE", "bob"}) db.AddUser(u, "pw");
  for (const char* g : {"Staff", "Sales", "Others"}) db.AddGroup(g);
  for (const char* p : {"StaffOnly", "SalesOnly", "OthersOnly", "GoneOnly"}) db.AddPermission(p);
  TkavGroupBindary* groups = m->GroupBindary();
  for (auto [group, permission] :
       {std::pair{"Staff", "StaffOnly"}, {"Sales", "SalesOnly"}, {"Others", "OthersOnly"}})
    ASSERT_TRUE(groups->GroupPermissions()->Grant(group, permission));
  for (auto [user, group] : {std::pair{"bob", "Others"},
                             {"alice", "Staff"},
                             {"ALICE", "Others"},
                             {"bob", "Sales"},
                             {"alice", "Sales"}})
    ASSERT_TRUE(groups->GroupMembershipBindary()->AddMember(user, group));
  // A group whose row is gone still has its grant and membership rows.
  db.Append(kavGroupPermissions, {{"GroupName", "Gone"}, {"Permission", "GoneOnly"}});
  db.Append(kavGroupMembership, {{"UserName", "alice"}, {"GroupName", "Gone"}});
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  for (auto [permission, held] : {std::pair{"StaffOnly", true},
                                  {"SalesOnly", true},
                                  {"OthersOnly", false},
                                  {"GoneOnly", false},
                                  {"staffonly", false}})
    EXPECT_EQ(m->HasPermission(permission), held) << permission;
}

}  // namespace kav
