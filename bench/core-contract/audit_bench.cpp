// What the audit trail costs: a grant and its revoke with and without the trail (alone, and taking
// turns with each other), and the page reads of a trail of 1,000,000 entries, on SQLite and
// PostgreSQL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include "PgPrivateServer.h"
#include "SecurityDatabase.h"

namespace kav {

namespace {
constexpr int kEntries = 1'000'000;
constexpr int64_t kStart = 1'800'000'000'000;

void SeedGrantable(TDataSet* users, TDataSet* permissions) {
  users->AppendRecord({Null, "alice"});
  permissions->AppendRecord({Null, "Reports"});
}

// One iteration: a grant and its revoke, each in its own transaction.
void GrantAndRevoke(benchmark::State& state, TkavSecurityManager* m) {
  TkavUserAccessBindary* grants = m->UserBindary()->UserPermissions();
  for (auto _ : state) {
    grants->Grant("alice", "Reports");
    grants->Revoke("alice", "Reports");
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// The same grant and revoke on two databases, one with the trail and one without, taking turns
// and each going first every other time, so that both meet the same load from the rest of the
// machine: the counters give the median of each and what the trail adds (the goal is at most
// 20 %).
void EntryCost(benchmark::State& state, TkavSecurityManager* with, TkavSecurityManager* without) {
  using TSeconds = std::chrono::duration<double>;
  std::vector<double> timesWith, timesWithout;
  auto timed = [](TkavSecurityManager* m) {
    auto start = std::chrono::steady_clock::now();
    m->UserBindary()->UserPermissions()->Grant("alice", "Reports");
    m->UserBindary()->UserPermissions()->Revoke("alice", "Reports");
    return TSeconds(std::chrono::steady_clock::now() - start).count();
  };
  bool withFirst = false;
  for (auto _ : state) {
    if (withFirst) timesWith.push_back(timed(with));
    timesWithout.push_back(timed(without));
    if (!withFirst) timesWith.push_back(timed(with));
    withFirst = !withFirst;
    state.SetIterationTime(timesWith.back());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2] * 1e6;
  };
  double a = median(timesWith), b = median(timesWithout);
  state.counters["with_us"] = a;
  state.counters["without_us"] = b;
  state.counters["added_pct"] = (a / b - 1) * 100;
}

// 1,000,000 entries a second apart, by 100 users, over 20 actions, with the ids the stores give;
// each about one of 1,000 users and, every other one, one of 50 groups or else one of 200
// permissions, with the keys the trail gives.
const char* const kSeedSQLite = R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n
    WHERE i + 1 < ?1)
  INSERT INTO "AuditTrail"
    ("ID", "At", "UserName", "ClientAddress", "Action", "Object", "Before", "After",
     "ActorKey", "UserKey", "GroupKey", "PermissionKey")
  SELECT (?2 + i * 1000) * 1048576, ?2 + i * 1000, 'user' || (i % 100), '192.0.2.1', 'action ' || (i % 20), 'object ' || i,
         '', 'Column=value', 'USER' || (i % 100), 'MEMBER' || (i % 1000),
         CASE WHEN i % 2 = 0 THEN 'GROUP' || (i % 50) ELSE '' END,
         CASE WHEN i % 2 = 1 THEN 'PERM' || (i % 200) ELSE '' END FROM n)";
const char* const kSeedPg = R"(INSERT INTO "AuditTrail"
    ("ID", "At", "UserName", "ClientAddress", "Action", "Object", "Before", "After",
     "ActorKey", "UserKey", "GroupKey", "PermissionKey")
  SELECT ($2::bigint + i * 1000) * 1048576, $2::bigint + i * 1000, 'user' || (i % 100), '192.0.2.1', 'action ' || (i % 20), 'object ' || i,
         '', 'Column=value', 'USER' || (i % 100), 'MEMBER' || (i % 1000),
         CASE WHEN i % 2 = 0 THEN 'GROUP' || (i % 50) ELSE '' END,
         CASE WHEN i % 2 = 1 THEN 'PERM' || (i % 200) ELSE '' END
  FROM generate_series(0, $1::int - 1) i)";

TkavAuditFilter About(TkavAuditSubjectKind kind, const String& subject) {
  TkavAuditFilter filter;
  filter.Subject = subject;
  filter.SubjectKind = kind;
  return filter;
}

// Arg 0: the newest page; 1: one user's, typed in another letter case; 2: one action's; 3: a day
// in the middle; 4, 5, 6: about one user, group or permission, typed in another letter case.
void ReadPage(benchmark::State& state, TkavAuditStore& store) {
  TkavAuditFilter filters[] = {
      {},
      {"User42", "", 0, 0, {}, askUser},
      {"", "action 7", 0, 0, {}, askUser},
      {"", "", kStart + 500'000'000, kStart + 500'000'000 + 86'400'000, {}, askUser},
      About(askUser, "member421"),
      About(askGroup, "Group8"),
      About(askPermission, "perm13"),
  };
  const TkavAuditFilter& filter = filters[state.range(0)];
  size_t shown = 0;
  for (auto _ : state) shown = store.Page(filter, 0, 21).size();
  state.counters["entries"] = static_cast<double>(shown);
}

// The list of actions the page offers.
void ReadActions(benchmark::State& state, TkavAuditStore& store) {
  size_t listed = 0;
  for (auto _ : state) listed = store.Actions().size();
  state.counters["actions"] = static_cast<double>(listed);
}

TkavPgSecurity* PgSecurity(TPgPrivateServer& server, const String& database = "postgres") {
  RegisterCore();
  auto* security = new TkavPgSecurity(nullptr);
  security->Connection()->SetHost(server.Host());
  security->Connection()->SetUserName("postgres");
  security->Connection()->SetDatabaseName(database);
  CreateSecuritySchema(security->Connection());
  security->OpenTables();
  return security;
}
}  // namespace

static void BM_GrantAndRevoke_SQLite(benchmark::State& state) {
  TSecurityDatabase db;
  if (state.range(0)) db.Security()->UseAuditTrail();
  SeedGrantable(db.Table(kavUsers), db.Table(kavPermissions));
  GrantAndRevoke(state, db.Manager());
}
BENCHMARK(BM_GrantAndRevoke_SQLite)
    ->ArgName("trail")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

static void BM_GrantAndRevoke_Postgres(benchmark::State& state) {
  TPgPrivateServer server;
  TOwned<TkavPgSecurity> security(PgSecurity(server));
  if (state.range(0)) security->UseAuditTrail();
  SeedGrantable(security->Table(kavUsers), security->Table(kavPermissions));
  GrantAndRevoke(state, security->SecurityManager());
}
BENCHMARK(BM_GrantAndRevoke_Postgres)
    ->ArgName("trail")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

static void BM_EntryCost_SQLite(benchmark::State& state) {
  TSecurityDatabase with, without;
  with.Security()->UseAuditTrail();
  SeedGrantable(with.Table(kavUsers), with.Table(kavPermissions));
  SeedGrantable(without.Table(kavUsers), without.Table(kavPermissions));
  EntryCost(state, with.Manager(), without.Manager());
}
BENCHMARK(BM_EntryCost_SQLite)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

static void BM_EntryCost_Postgres(benchmark::State& state) {
  TPgPrivateServer server;
  TOwned<TkavPgSecurity> with(PgSecurity(server));
  with->UseAuditTrail();
  SeedGrantable(with->Table(kavUsers), with->Table(kavPermissions));
  // Another database of the same server, so that both meet the same server.
  with->Connection()->ExecSQL("CREATE DATABASE kav_without");
  TOwned<TkavPgSecurity> without(PgSecurity(server, "kav_without"));
  SeedGrantable(without->Table(kavUsers), without->Table(kavPermissions));
  EntryCost(state, with->SecurityManager(), without->SecurityManager());
}
BENCHMARK(BM_EntryCost_Postgres)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Seeded once for all the benchmarks that read it.
TkavAuditStore& MillionEntriesOnSQLite() {
  static TSecurityDatabase* db = [] {
    auto* made = new TSecurityDatabase();
    made->Security()->Connection()->ExecSQL(kSeedSQLite, {kEntries, kStart});
    made->Security()->Connection()->ExecSQL("ANALYZE");
    made->Security()->UseAuditTrail();
    return made;
  }();
  return db->Manager()->AuditTrail()->Store();
}

TkavAuditStore& MillionEntriesOnPostgres() {
  static TPgPrivateServer* server = new TPgPrivateServer();
  static TkavPgSecurity* security = [] {
    TkavPgSecurity* made = PgSecurity(*server);
    made->Connection()->ExecSQL(kSeedPg, {kEntries, kStart});
    made->Connection()->ExecSQL(R"(ANALYZE "AuditTrail")");
    made->UseAuditTrail();
    return made;
  }();
  return security->SecurityManager()->AuditTrail()->Store();
}

static void BM_PageOfAMillionEntries_SQLite(benchmark::State& state) {
  ReadPage(state, MillionEntriesOnSQLite());
}
BENCHMARK(BM_PageOfAMillionEntries_SQLite)
    ->ArgName("filter")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMicrosecond);

static void BM_PageOfAMillionEntries_Postgres(benchmark::State& state) {
  ReadPage(state, MillionEntriesOnPostgres());
}
BENCHMARK(BM_PageOfAMillionEntries_Postgres)
    ->ArgName("filter")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMicrosecond);

static void BM_ActionsOfAMillionEntries_SQLite(benchmark::State& state) {
  ReadActions(state, MillionEntriesOnSQLite());
}
BENCHMARK(BM_ActionsOfAMillionEntries_SQLite)->Unit(benchmark::kMicrosecond);

static void BM_ActionsOfAMillionEntries_Postgres(benchmark::State& state) {
  ReadActions(state, MillionEntriesOnPostgres());
}
BENCHMARK(BM_ActionsOfAMillionEntries_Postgres)->Unit(benchmark::kMicrosecond);

}  // namespace kav
