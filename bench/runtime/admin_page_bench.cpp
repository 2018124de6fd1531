// The security administration page with real amounts of data: 10,000 users, 500 permissions,
// 50,000 user-permission rows, 100 groups, 1,000 group-permission rows, 20,000 memberships.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>

#include "ClassBuilder.h"
#include "IWTestClient.h"
#include "PackageInit.h"
#include "SecurityDatabase.h"
#include "uIWSecDlg.h"
#include "uIWSecDlgForm.h"

namespace {
constexpr int kUsers = 10000, kPermissions = 500, kGrantsPerUser = 5, kGroups = 100,
              kGrantsPerGroup = 10, kGroupsPerUser = 2;

class TBenchHost : public TIWAppForm {
  KAV_CLASS(TBenchHost, TIWAppForm)
  explicit TBenchHost(TComponent* owner) : TIWAppForm(owner) {
    Dialog = new TkavIWSecurityDlg(this);
  }
  TkavIWSecurityDlg* Dialog;
};

String Name(const char* prefix, int i) {
  return prefix + IntToStr(i);
}

void Seed(TSecurityDatabase& db) {
  TSQLiteConnection* c = db.Security()->Connection();
  c->StartTransaction();
  for (int p = 0; p < kPermissions; ++p)
    c->ExecSQL(R"(INSERT INTO "Permissions" (Permission) VALUES (?))", {Name("perm", p)});
  for (int g = 0; g < kGroups; ++g) {
    c->ExecSQL(R"(INSERT INTO "Groups" (GroupName) VALUES (?))", {Name("group", g)});
    for (int k = 0; k < kGrantsPerGroup; ++k)
      c->ExecSQL(R"(INSERT INTO "GroupPermissions" (GroupName, Permission) VALUES (?, ?))",
                 {Name("group", g), Name("perm", (g * 7 + k) % kPermissions)});
  }
  for (int u = 0; u < kUsers; ++u) {
    String user = Name("user", u);
    c->ExecSQL(R"(INSERT INTO "Users" (UserName) VALUES (?))", {user});
    for (int k = 0; k < kGrantsPerUser; ++k)
      c->ExecSQL(R"(INSERT INTO "UserPermissions" (UserName, Permission) VALUES (?, ?))",
                 {user, Name("perm", (u + k * 101) % kPermissions)});
    for (int k = 0; k < kGroupsPerUser; ++k)
      c->ExecSQL(R"(INSERT INTO "GroupMembership" (UserName, GroupName) VALUES (?, ?))",
                 {user, Name("group", (u + k * 37) % kGroups)});
  }
  c->Commit();
}

TSecurityDatabase& Database() {
  static TSecurityDatabase* db = [] {
    InitializePackage();
    RegisterClass<TBenchHost>();
    TIWAppForm::SetAsMainForm<TBenchHost>();
    auto* made = new TSecurityDatabase();
    Seed(*made);
    return made;
  }();
  return *db;
}

int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A session that has opened the page (its first render done).
struct TOpenPage {
  TIWServerController controller;
  TIWTestClient client{controller};
  explicit TOpenPage(TSecurityDatabase& db) {
    client.Start();
    auto* host = As<TBenchHost>(client.ActiveForm());
    host->Dialog->SetSecurityManager(db.Manager());
    client.Perform([host] { host->Dialog->Execute(); });
  }
};
}  // namespace

static void BM_AdminPageFirstRender(benchmark::State& state) {
  TSecurityDatabase& db = Database();
  int64_t sessionBytes = 0, pageBytes = 0;
  for (auto _ : state) {
    int64_t before = ResidentBytes();
    auto* page = new TOpenPage(db);
    state.PauseTiming();
    sessionBytes = ResidentBytes() - before;
    pageBytes = static_cast<int64_t>(page->client.Html().size());
    delete page;  // freeing the session is not part of the first render
    state.ResumeTiming();
  }
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  state.counters["session_resident_bytes"] = static_cast<double>(sessionBytes);
}

static void BM_AdminPageTreeClick(benchmark::State& state) {
  TOpenPage page(Database());
  TIWTreeView* users = As<TIWSecDlgForm>(page.client.ActiveForm())->tvUsers;
  int count = users->Items()->Count();
  int i = 0;
  for (auto _ : state) {
    page.client.ClickItem("tvUsers", (i += 7919) % count);
    benchmark::DoNotOptimize(page.client.Status());
  }
  state.counters["answer_bytes"] = static_cast<double>(page.client.Body().size());
  state.counters["tree_items"] = count;
}

BENCHMARK(BM_AdminPageFirstRender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AdminPageTreeClick)->Unit(benchmark::kMillisecond);
