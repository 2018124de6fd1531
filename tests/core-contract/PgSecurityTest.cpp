// The security core on PostgreSQL: the schema helper's tables serve the manager as the SQLite
// ones do, and two servers on one database see each other's writes.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <limits>
#include <thread>

#include <kav/core-contract/Core.h>
#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavBindingChecks.h>
#include <kav/core-contract/uKavDeviceCookie.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/core-contract/uKavRefusalText.h>
#include <kav/core-contract/uKavTotp.h>
#include "PgTestDatabase.h"

namespace kav {

namespace {
struct PgSecurity : ::testing::Test {
  TPgTestDatabase db;
  TOwned<TComponent> root{new TComponent(nullptr)};

  // One web server's view of the shared tables.
  TkavPgSecurity* Server() {
    RegisterCore();
    auto* security = new TkavPgSecurity(root.get());
    security->Connection()->SetHost(TPgTestDatabase::Host());
    security->Connection()->SetUserName("postgres");
    security->Connection()->SetDatabaseName(db.Name());
    CreateSecuritySchema(security->Connection());
    security->SecurityManager()->SetPasswordCost(1);
    security->OpenTables();
    return security;
  }

  static void AddUser(TkavPgSecurity* server, const String& name, const String& password) {
    TPgTable* users = server->Table(kavUsers);
    users->Append();
    users->FieldByName("UserName")->SetAsString(name);
    users->FieldByName("Password")->SetAsString(HashPassword(password, 1));
    users->Post();
  }
};
}  // namespace

TEST_F(PgSecurity, TheSchemaHasTheDefaultColumnsAndCanBeCreatedAgain) {
  TkavPgSecurity* server = Server();
  EXPECT_NO_THROW(CheckSecurityBindings(server->SecurityManager()));
  EXPECT_NO_THROW(CreateSecuritySchema(server->Connection()));
  TStringList names;
  server->Table(kavUsers)->GetFieldNames(&names);
  EXPECT_EQ(names.Items(),
            (std::vector<String>{"ID", "UserName", "FullName", "Password", "AccessCount",
                                 "CreatedDate", "CreatedTime", "Enabled", "LastAccess",
                                 "LastAccessTime", "MustChangePassword", "TotpSecret",
                                 "TotpLastStep"}));
  AddUser(server, "alice", "secret");
  TPgTable* users = server->Table(kavUsers);
  EXPECT_EQ(users->FieldByName("Enabled")->AsBoolean(), true);  // the schema's defaults
  EXPECT_EQ(users->FieldByName("AccessCount")->AsInteger(), 0);
  users->Append();
  users->FieldByName("UserName")->SetAsString("alice");
  EXPECT_THROW(users->Post(), EDatabaseError);  // unique user names
  users->Cancel();
}

TEST_F(PgSecurity, TwoServersOnOneDatabaseSeeEachOthersWrites) {
  TkavPgSecurity* first = Server();
  TkavPgSecurity* second = Server();
  TkavSecurityManager* one = first->SecurityManager();
  TkavSecurityManager* two = second->SecurityManager();
  AddUser(first, "alice", "secret");
  first->Table(kavPermissions)->AppendRecord({Null, "Reports"});
  first->Table(kavGroups)->AppendRecord({Null, "Staff"});

  EXPECT_TRUE(two->UserBindary()->Locate("alice"));
  ASSERT_TRUE(two->SignIn("alice", "secret"));
  EXPECT_TRUE(one->UserBindary()->Locate("alice"));
  EXPECT_EQ(first->Table(kavUsers)->FieldByName("AccessCount")->AsInteger(), 1);

  // A grant raced by the other server answers false, not an error.
  TkavUserAccessBindary* mine = one->UserBindary()->UserPermissions();
  EXPECT_FALSE(mine->Locate(VarArrayOf({"alice", "Reports"})));
  EXPECT_TRUE(two->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  EXPECT_FALSE(mine->Grant("alice", "Reports"));
  EXPECT_TRUE(two->HasPermission("Reports"));

  EXPECT_TRUE(one->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  EXPECT_TRUE(
      two->GroupBindary()->GroupMembershipBindary()->Locate(VarArrayOf({"alice", "Staff"})));
  EXPECT_TRUE(mine->Revoke("alice", "Reports"));
  EXPECT_FALSE(two->HasPermission("Reports"));
}

TEST_F(PgSecurity, FailedSignInsAreCountedForEveryServerOnTheDatabase) {
  TkavPgSecurity* first = Server();
  TkavPgSecurity* second = Server();
  AddUser(first, "ann", "right");
  int64_t now = 1'000'000;
  for (TkavPgSecurity* server : {first, second})
    server->SecurityManager()->SignInThrottle().SetClock([&now] { return now; });
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(first->SecurityManager()->SignIn("ann", "wrong"));
  EXPECT_THROW(second->SecurityManager()->SignIn("ann", "right"), EkavSignInThrottled);
  now += 1;
  EXPECT_TRUE(second->SecurityManager()->SignIn("ann", "right"));
}

// The device cookies' secret is one row of the database: a browser that signed in through one
// server keeps its allowance on the others, until the secret is renewed.
TEST_F(PgSecurity, EveryServerOnTheDatabaseAcceptsADeviceCookieUntilTheSecretIsRenewed) {
  TkavPgSecurity* first = Server();
  TkavPgSecurity* second = Server();
  AddUser(first, "ann", "right");
  int64_t now = 2'000'000;
  for (TkavPgSecurity* server : {first, second})
    server->SecurityManager()->SignInThrottle().SetClock([&now] { return now; });
  TkavSecurityManager* one = first->SecurityManager();
  TkavSecurityManager* other = second->SecurityManager();
  ASSERT_TRUE(one->SignIn("ann", "right"));
  String cookie = one->IssuedDeviceCookie();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(one->SignIn("ann", "wrong"));
  other->SetDeviceCookie(cookie);
  EXPECT_TRUE(other->SignIn("ann", "right"));
  // The account is still held back: under a new secret the cookie gets no allowance.
  one->DeviceCookies()->RenewSecret();
  other->SetDeviceCookie(other->IssuedDeviceCookie());
  EXPECT_THROW(other->SignIn("ann", "right"), EkavSignInThrottled);
}

// Tries made at once on several servers are counted one at a time: where the count allows one
// more check, only one of them gets it.
TEST_F(PgSecurity, TriesMadeAtOnceOnSeveralServersAreCheckedOneAtATime) {
  constexpr int kServers = 6;
  int64_t now = 2'000'000;
  std::vector<TkavSecurityManager*> managers;
  for (int i = 0; i < kServers; ++i) {
    managers.push_back(Server()->SecurityManager());
    managers.back()->SignInThrottle().SetClock([&now] { return now; });
  }
  AddUser(Server(), "ann", "right");
  // Rounds, each from a forgotten count: the tries meet in the store more often.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(managers[0]->SignIn("ann", "wrong"));
    std::latch start(kServers);
    std::atomic<int> checked = 0;
    std::vector<std::thread> tries;
    for (TkavSecurityManager* manager : managers)
      tries.emplace_back([&, manager] {
        start.arrive_and_wait();
        try {
          manager->SignIn("ann", "wrong");
          ++checked;
        } catch (const EkavSignInThrottled&) {
        }
      });
    for (std::thread& t : tries) t.join();
    EXPECT_EQ(checked, 1);
    now += 15 * 60 + 1;
  }
}

// Each session has its own manager and store; a throttled account's delay is still recorded
// once, however many sessions meet it.
TEST_F(PgSecurity, SessionsMeetingOneDelayRecordItOnce) {
  TkavPgSecurity* first = Server();
  AddUser(first, "ann", "right");
  int64_t now = 3'000'000;
  for (int i = 0; i < 4; ++i) {
    TkavPgSecurity* session = Server();
    session->UseAuditTrail();
    session->SecurityManager()->SignInThrottle().SetClock([&now] { return now; });
    EXPECT_FALSE(session->SecurityManager()->SignIn("ann", "wrong"));
  }
  for (int i = 0; i < 3; ++i) {
    TkavPgSecurity* session = Server();
    session->UseAuditTrail();
    session->SecurityManager()->SignInThrottle().SetClock([&now] { return now; });
    EXPECT_THROW(session->SecurityManager()->SignIn("ann", "right"), EkavSignInThrottled);
  }
  first->UseAuditTrail();
  std::vector<TkavAuditEntry> entries =
      first->SecurityManager()->AuditTrail()->Store().Page({"", kavAudit::SignInRefused}, 0, 100);
  int throttled = 0;
  for (const TkavAuditEntry& entry : entries) throttled += entry.After.starts_with("Too many");
  EXPECT_EQ(entries.size(), 5u);  // four refusals, one throttled attempt
  EXPECT_EQ(throttled, 1);
}

}  // namespace kav

namespace kav {

// PostgreSQL's own refusals of a duplicate and a missing user name, said plainly.
TEST_F(PgSecurity, RefusedPostsAreExplained) {
  TkavPgSecurity* server = Server();
  AddUser(server, "ann", "secret");
  TPgTable* users = server->Table(kavUsers);
  for (auto [name, expected] :
       {std::pair<Variant, const char*>{"ann", "A user named ann already exists."},
        {Null, "User name is required."}}) {
    users->Append();
    users->FieldByName("UserName")->SetValue(name);
    try {
      PostExplained(users, true, "user", "UserName", users->FieldByName("UserName")->AsString());
      ADD_FAILURE() << "not refused";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(users->State(), dsInsert);
    users->Cancel();
  }
}

}  // namespace kav

namespace kav {

// The trail, the throttle and the counters name the schema their tables were found in: a search
// path changed afterwards, with look-alike tables first on it, leads none of them astray.
TEST_F(PgSecurity, TheTrailThrottleAndCountersKeepTheirSchemaWhateverTheSearchPath) {
  TkavPgSecurity* server = Server();
  server->UseAuditTrail();
  AddUser(server, "alice", "secret");
  TPgTable* permissions = server->Table(kavPermissions);
  permissions->Append();
  permissions->FieldByName("Permission")->SetAsString("Reports");
  permissions->Post();
  TPgConnection* connection = server->Connection();
  for (const char* sql : {
           "CREATE SCHEMA decoy",
           R"(CREATE TABLE decoy."AuditTrail" (LIKE public."AuditTrail" INCLUDING ALL))",
           R"(CREATE SEQUENCE decoy."AuditTrailSerial")",
           R"(CREATE TABLE decoy."SignInThrottle" (LIKE public."SignInThrottle" INCLUDING ALL))",
           "CREATE TABLE decoy.kav_change_counts AS SELECT * FROM public.kav_change_counts",
           "SET search_path = decoy, public",
       })
    connection->ExecSQL(sql);
  auto count = [&](const String& sql) {
    int64_t n = -1;
    TOwned<TPgConnection> other(db.Connect(nullptr));
    other->Run(sql, {}, [&](const TPgRow& row) { n = row.Column(0).AsInteger(); });
    return n;
  };
  const String entries = R"(SELECT count(*) FROM public."AuditTrail")";
  int64_t entriesBefore = count(entries);
  int64_t notedBefore = count("SELECT sum(noted) FROM public.kav_change_counts");
  TkavSecurityManager* m = server->SecurityManager();
  EXPECT_FALSE(m->SignIn("alice", "wrong"));
  ASSERT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  EXPECT_GT(count(entries), entriesBefore);
  EXPECT_GT(count("SELECT sum(noted) FROM public.kav_change_counts"), notedBefore);
  EXPECT_EQ(count(R"(SELECT count(*) FROM public."SignInThrottle")"), 1);
  EXPECT_EQ(count(R"(SELECT count(*) FROM decoy."AuditTrail")"), 0);
  EXPECT_EQ(count(R"(SELECT count(*) FROM decoy."SignInThrottle")"), 0);
  EXPECT_EQ(count("SELECT sum(noted) FROM decoy.kav_change_counts"), notedBefore);
  // The trail's pages and its retention read and delete there too.
  TkavAuditStore& trail = m->AuditTrail()->Store();
  EXPECT_EQ(static_cast<int64_t>(trail.Page({}, 0, 100).size()), count(entries));
  trail.DeleteOlderThan(std::numeric_limits<int64_t>::max() / 2);
  EXPECT_EQ(count(entries), 0);
}

// A database made before second steps is upgraded; a code and a recovery code used on one
// server are used for the other.
TEST_F(PgSecurity, SecondStepsAreSharedByTheServers) {
  {
    TPgConnection old(nullptr);
    old.SetHost(TPgTestDatabase::Host());
    old.SetUserName("postgres");
    old.SetDatabaseName(db.Name());
    old.ExecSQL(R"(CREATE TABLE "Users" ("ID" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        "UserName" TEXT NOT NULL UNIQUE, "FullName" TEXT, "Password" TEXT,
        "AccessCount" INTEGER NOT NULL DEFAULT 0, "CreatedDate" DATE, "CreatedTime" TIME,
        "Enabled" BOOLEAN NOT NULL DEFAULT TRUE, "LastAccess" DATE, "LastAccessTime" TIME))");
  }
  TkavPgSecurity* first = Server();
  TkavPgSecurity* second = Server();
  TkavSecurityManager* one = first->SecurityManager();
  TkavSecurityManager* two = second->SecurityManager();
  int64_t now = 1767225600;
  for (TkavSecurityManager* m : {one, two}) m->SignInThrottle().SetClock([&] { return now; });
  const String secret = NewTotpSecret();
  auto code = [&] { return TotpCode(Base32Decode(secret), TotpStep(now)); };
  AddUser(first, "alice", "secret");
  ASSERT_TRUE(one->SignIn("alice", "secret"));
  std::vector<String> recovery = one->EnrolSecondStep(secret, code());
  ASSERT_EQ(recovery.size(), size_t(kavRecoveryCodeCount));

  now += kavTotpStepSeconds;
  ASSERT_FALSE(two->SignIn("alice", "secret"));
  ASSERT_TRUE(two->CompleteSignIn(code()));
  ASSERT_FALSE(one->SignIn("alice", "secret"));
  EXPECT_FALSE(one->CompleteSignIn(code())) << "used on the other server";
  EXPECT_TRUE(one->CompleteSignIn(recovery[0]));
  ASSERT_FALSE(two->SignIn("alice", "secret"));
  EXPECT_FALSE(two->CompleteSignIn(recovery[0])) << "used on the other server";
}

}  // namespace kav
