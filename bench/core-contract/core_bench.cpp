// The membership question as the Membership tab asks it: one locate per (user, group) pair; and
// the time of one password check.
#include <benchmark/benchmark.h>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include "PgPrivateServer.h"
#include "SecurityDatabase.h"

namespace kav {

namespace {
constexpr int kUsers = 10000;
constexpr int kGroups = 100;

// Every user belongs to two groups: 20,000 membership rows.
void Seed(TSecurityDatabase& db) {
  TSQLiteConnection* c = db.Security()->Connection();
  c->StartTransaction();
  for (int g = 0; g < kGroups; ++g)
    c->ExecSQL(R"(INSERT INTO "Groups" (GroupName) VALUES (?))", {"group" + IntToStr(g)});
  for (int u = 0; u < kUsers; ++u) {
    String user = "user" + IntToStr(u);
    c->ExecSQL(R"(INSERT INTO "Users" (UserName) VALUES (?))", {user});
    for (int g : {u % kGroups, (u * 7 + 3) % kGroups})
      c->ExecSQL(R"(INSERT OR IGNORE INTO "GroupMembership" (UserName, GroupName) VALUES (?, ?))",
                 {user, "group" + IntToStr(g)});
  }
  c->Commit();
}

// The same rows in a private PostgreSQL server's database.
void Seed(TPgConnection* c) {
  c->ExecSQL(R"(INSERT INTO "Groups" ("GroupName") SELECT 'group' || g
                FROM generate_series(0, $1::int - 1) g)",
             {kGroups});
  c->ExecSQL(R"(INSERT INTO "Users" ("UserName") SELECT 'user' || u
                FROM generate_series(0, $1::int - 1) u)",
             {kUsers});
  c->ExecSQL(R"(INSERT INTO "GroupMembership" ("UserName", "GroupName")
                SELECT 'user' || u, 'group' || g FROM generate_series(0, $1::int - 1) u,
                LATERAL (VALUES (u % $2::int), ((u * 7 + 3) % $2::int)) AS pair(g)
                ORDER BY u ON CONFLICT DO NOTHING)",
             {kUsers, kGroups});
}

void LocateEveryPair(benchmark::State& state, TkavSecurityManager* manager) {
  TkavGroupMembershipBindary* members = manager->GroupBindary()->GroupMembershipBindary();
  std::vector<String> users, groups;
  for (int u = 0; u < kUsers; ++u) users.push_back("user" + IntToStr(u));
  for (int g = 0; g < kGroups; ++g) groups.push_back("group" + IntToStr(g));
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const String& g : groups)
      for (const String& u : users) found += members->Locate(VarArrayOf({u, g}));
  }
  state.counters["members_found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * kUsers * kGroups);
}
}  // namespace

static void BM_MembershipLocates100GroupsBy10000Users(benchmark::State& state) {
  TSecurityDatabase db;
  Seed(db);
  LocateEveryPair(state, db.Manager());
}
BENCHMARK(BM_MembershipLocates100GroupsBy10000Users)->Unit(benchmark::kMillisecond);

static void BM_MembershipLocates100GroupsBy10000Users_Postgres(benchmark::State& state) {
  RegisterCore();
  TPgPrivateServer server;
  TkavPgSecurity security(nullptr);
  security.Connection()->SetHost(server.Host());
  security.Connection()->SetUserName("postgres");
  security.Connection()->SetDatabaseName("postgres");
  CreateSecuritySchema(security.Connection());
  Seed(security.Connection());
  security.OpenTables();
  LocateEveryPair(state, security.SecurityManager());
}
BENCHMARK(BM_MembershipLocates100GroupsBy10000Users_Postgres)->Unit(benchmark::kMillisecond);

// One password check at the default cost, the demo's: what a sign-in spends on one core.
void BM_VerifyPasswordAtTheDefaultCost(benchmark::State& state) {
  const String hash = HashPassword("a password");
  for (auto _ : state) benchmark::DoNotOptimize(VerifyPassword("a password", hash));
}
BENCHMARK(BM_VerifyPasswordAtTheDefaultCost)->Unit(benchmark::kMillisecond);

}  // namespace kav
