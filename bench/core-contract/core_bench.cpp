// The membership question as the Membership tab asks it: one locate per (user, group) pair.
#include <benchmark/benchmark.h>

#include "SecurityDatabase.h"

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
}  // namespace

static void BM_MembershipLocates100GroupsBy10000Users(benchmark::State& state) {
  TSecurityDatabase db;
  Seed(db);
  TkavGroupMembershipBindary* members = db.Manager()->GroupBindary()->GroupMembershipBindary();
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
BENCHMARK(BM_MembershipLocates100GroupsBy10000Users)->Unit(benchmark::kMillisecond);
