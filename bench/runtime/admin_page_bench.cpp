// The security administration page with real amounts of data: 10,000 users, 500 permissions,
// 50,000 user-permission rows, 100 groups, 1,000 group-permission rows, 20,000 memberships; its
// first render also on the same rows in a private PostgreSQL server; the memory of sessions side
// by side at 1,000, 10,000 and 100,000 users.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "BenchSession.h"
#include "PgPrivateServer.h"
#include "SecurityDatabase.h"

namespace kav {

namespace {
constexpr int kUsers = 10000, kPermissions = 500, kGrantsPerUser = 5, kGroups = 100,
              kGrantsPerGroup = 10, kGroupsPerUser = 2;

class TBenchHost : public TIWAppForm {
 public:
  KAV_CLASS(TBenchHost, TIWAppForm)
  explicit TBenchHost(TComponent* owner) : TIWAppForm(owner) {
    Dialog = new TkavIWSecurityDlg(this);
  }
  TkavIWSecurityDlg* Dialog;
};

String Name(const char* prefix, int i) {
  return prefix + IntToStr(i);
}

// The first kAdministrators users can sign in with kAdminPassword.
constexpr int kAdministrators = 20;
const char* const kAdminPassword = "secret";

void Seed(TSecurityDatabase& db, int users = kUsers) {
  TSQLiteConnection* c = db.Security()->Connection();
  String hash = HashPassword(kAdminPassword, 1);
  c->StartTransaction();
  for (int p = 0; p < kPermissions; ++p)
    c->ExecSQL(R"(INSERT INTO "Permissions" (Permission) VALUES (?))", {Name("perm", p)});
  for (int g = 0; g < kGroups; ++g) {
    c->ExecSQL(R"(INSERT INTO "Groups" (GroupName) VALUES (?))", {Name("group", g)});
    for (int k = 0; k < kGrantsPerGroup; ++k)
      c->ExecSQL(R"(INSERT INTO "GroupPermissions" (GroupName, Permission) VALUES (?, ?))",
                 {Name("group", g), Name("perm", (g * 7 + k) % kPermissions)});
  }
  for (int u = 0; u < users; ++u) {
    String user = Name("user", u);
    c->ExecSQL(R"(INSERT INTO "Users" (UserName, Password) VALUES (?, ?))",
               {user, u < kAdministrators ? Variant(hash) : Variant(Null)});
    for (int k = 0; k < kGrantsPerUser; ++k)
      c->ExecSQL(R"(INSERT INTO "UserPermissions" (UserName, Permission) VALUES (?, ?))",
                 {user, Name("perm", (u + k * 101) % kPermissions)});
    for (int k = 0; k < kGroupsPerUser; ++k)
      c->ExecSQL(R"(INSERT INTO "GroupMembership" (UserName, GroupName) VALUES (?, ?))",
                 {user, Name("group", (u + k * 37) % kGroups)});
  }
  c->Commit();
}

// The same rows, made by the server.
void Seed(TPgConnection* c) {
  c->ExecSQL(R"(INSERT INTO "Permissions" ("Permission")
                SELECT 'perm' || p FROM generate_series(0, $1::int - 1) p ORDER BY p)",
             {kPermissions});
  c->ExecSQL(R"(INSERT INTO "Groups" ("GroupName")
                SELECT 'group' || g FROM generate_series(0, $1::int - 1) g ORDER BY g)",
             {kGroups});
  c->ExecSQL(R"(INSERT INTO "GroupPermissions" ("GroupName", "Permission")
                SELECT 'group' || g, 'perm' || ((g * 7 + k) % $3::int)
                FROM generate_series(0, $1::int - 1) g, generate_series(0, $2::int - 1) k
                ORDER BY g, k)",
             {kGroups, kGrantsPerGroup, kPermissions});
  c->ExecSQL(R"(INSERT INTO "Users" ("UserName")
                SELECT 'user' || u FROM generate_series(0, $1::int - 1) u ORDER BY u)",
             {kUsers});
  c->ExecSQL(R"(INSERT INTO "UserPermissions" ("UserName", "Permission")
                SELECT 'user' || u, 'perm' || ((u + k * 101) % $3::int)
                FROM generate_series(0, $1::int - 1) u, generate_series(0, $2::int - 1) k
                ORDER BY u, k)",
             {kUsers, kGrantsPerUser, kPermissions});
  c->ExecSQL(R"(INSERT INTO "GroupMembership" ("UserName", "GroupName")
                SELECT 'user' || u, 'group' || ((u + k * 37) % $3::int)
                FROM generate_series(0, $1::int - 1) u, generate_series(0, $2::int - 1) k
                ORDER BY u, k)",
             {kUsers, kGroupsPerUser, kGroups});
}

void RegisterBenchHost() {
  static bool registered = [] {
    InitializePackage();
    RegisterClass<TBenchHost>();
    TIWAppForm::SetAsMainForm<TBenchHost>();
    return true;
  }();
  (void)registered;
}

// Seeded once per size and kept for the process.
TSecurityDatabase& Database(int users = kUsers) {
  static std::map<int, TSecurityDatabase*> databases;
  TSecurityDatabase*& db = databases[users];
  if (!db) {
    RegisterBenchHost();
    db = new TSecurityDatabase();
    Seed(*db, users);
  }
  return *db;
}

// The seeded tables on SQLite and on PostgreSQL, and a session's own manager on them, as the
// demo gives each signed-in session.
struct TSQLiteBackend {
  static TkavSecurityManager* Manager() { return Database().Manager(); }
  static TkavSecurityManager* OpenSession(TComponent* owner) {
    return Database().Open(owner)->SecurityManager();
  }
};

struct TPgBackend {
  // An object, so that the server stops at exit.
  static TPgPrivateServer& Server() {
    static TPgPrivateServer server;
    return server;
  }
  static TkavPgSecurity* NewSecurity(TComponent* owner) {
    auto* security = new TkavPgSecurity(owner);
    security->Connection()->SetHost(Server().Host());
    security->Connection()->SetUserName("postgres");
    security->Connection()->SetDatabaseName("postgres");
    security->SecurityManager()->SetPasswordCost(1);
    return security;
  }
  static TkavSecurityManager* Manager() {
    static TkavSecurityManager* manager = [] {
      RegisterBenchHost();
      TkavPgSecurity* security = NewSecurity(nullptr);  // left to the process, as on SQLite
      CreateSecuritySchema(security->Connection());
      Seed(security->Connection());
      security->OpenTables();
      return security->SecurityManager();
    }();
    return manager;
  }
  static TkavSecurityManager* OpenSession(TComponent* owner) {
    TkavPgSecurity* security = NewSecurity(owner);
    security->OpenTables();
    return security->SecurityManager();
  }
};

// Heap bytes in use: unlike the resident size, it falls again when a session is freed, so each
// iteration measures its own session.
int64_t HeapInUse() {
  return static_cast<int64_t>(mallinfo2().uordblks);
}

// A session that has opened the page (its first render done) with the manager `managerFor`
// gives its host form.
struct TOpenPage {
  TIWServerController controller;
  TIWTestClient client{controller};
  explicit TOpenPage(const std::function<TkavSecurityManager*(TComponent*)>& managerFor) {
    client.Start();
    auto* host = As<TBenchHost>(client.ActiveForm());
    host->Dialog->SetSecurityManager(managerFor(host));
    client.Perform([host] { host->Dialog->Execute(); });
  }
  explicit TOpenPage(TkavSecurityManager* manager)
      : TOpenPage([manager](TComponent*) { return manager; }) {}
};

void FirstRender(benchmark::State& state,
                 const std::function<TkavSecurityManager*(TComponent*)>& managerFor) {
  int64_t sessionBytes = 0, tablesBytes = 0, pageBytes = 0;
  // What the session's tables hold once read, as after sign-in (none on shared tables).
  auto measuredManagerFor = [&](TComponent* owner) {
    int64_t at = HeapInUse();
    TkavSecurityManager* manager = managerFor(owner);
    tablesBytes = HeapInUse() - at;
    return manager;
  };
  for (auto _ : state) {
    int64_t before = HeapInUse();
    auto* page = new TOpenPage(measuredManagerFor);
    state.PauseTiming();
    sessionBytes = HeapInUse() - before;
    pageBytes = static_cast<int64_t>(page->client.Html().size());
    delete page;  // freeing the session is not part of the first render
    state.ResumeTiming();
  }
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  state.counters["session_heap_bytes"] = static_cast<double>(sessionBytes);
  state.counters["tables_heap_bytes"] = static_cast<double>(tablesBytes);
}
}  // namespace

// On tables already open and read.
template <class Backend>
static void BM_AdminPageFirstRender(benchmark::State& state) {
  TkavSecurityManager* manager = Backend::Manager();
  FirstRender(state, [manager](TComponent*) { return manager; });
}

// The session opens its own connection and tables first, as each signed-in session of the demo
// does, so the rows are read from the database inside the render.
template <class Backend>
static void BM_AdminPageFirstRenderOwnTables(benchmark::State& state) {
  Backend::Manager();  // seeded before the clock runs
  FirstRender(state, &Backend::OpenSession);
}

namespace {
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// An administrator's session as the demo makes it: its own manager and tables on the
// sessions' shared connection, signed in, a grant made, then the page opened. The grant writes
// a table, so the session's rows cannot all stay shared with the others'.
struct TAdministratorSession {
  std::unique_ptr<TOpenPage> Page;
  int64_t SignInHeapBytes = 0;  // the tables, the sign-in and the grant
  int64_t HeapBytes = 0;        // all of it, the page included
};

TAdministratorSession OpenAdministratorSession(int users, int administrator) {
  TSecurityDatabase& db = Database(users);
  TAdministratorSession session;
  int64_t before = HeapInUse();
  session.Page = std::make_unique<TOpenPage>([&](TComponent* owner) {
    auto* security = new TkavSQLiteSecurity(owner, db.Security()->Connection());
    security->OpenTables();
    TkavSecurityManager* manager = security->SecurityManager();
    manager->SetPasswordCost(1);
    String user = Name("user", administrator);
    if (!manager->SignIn(user, kAdminPassword)) throw Exception("the sign-in was refused");
    // Not among the user's seeded grants, which are k * 101 apart, nor an earlier session's.
    static int grants = 0;
    String permission = Name("perm", (administrator + 1 + grants++ % 100) % kPermissions);
    if (!manager->UserBindary()->UserPermissions()->Grant(user, permission))
      throw Exception("the grant was refused");
    session.SignInHeapBytes = HeapInUse() - before;
    return manager;
  });
  session.HeapBytes = HeapInUse() - before;
  return session;
}

}  // namespace

// Administrators' sessions side by side (range 1: how many) at range 0 users, each signed in as
// another administrator who has made a grant, with the page open: the heap a session holds after
// sign-in and after opening the page, the resident size each adds, and the resident size once
// they have all ended and as many new ones have opened (freed memory should be used again
// rather than grow the process), without and with a malloc_trim after they end.
static void BM_AdminPageSessions(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  Database(users);  // seeded before the clock runs
  int64_t signInHeap = 0, sessionHeap = 0, residentPerSession = 0, peak = 0, reopened = 0,
          reopenedTrimmed = 0;
  int round = 0;
  auto openAll = [&] {
    std::vector<TAdministratorSession> sessions;
    for (int i = 0; i < count; ++i)
      sessions.push_back(OpenAdministratorSession(users, (round * count + i) % kAdministrators));
    ++round;
    return sessions;
  };
  for (auto _ : state) {
    malloc_trim(0);
    int64_t residentBefore = ResidentBytes();
    std::vector<TAdministratorSession> sessions = openAll();
    peak = ResidentBytes();
    residentPerSession = (peak - residentBefore) / count;
    signInHeap = sessionHeap = 0;
    for (const TAdministratorSession& session : sessions) {
      signInHeap += session.SignInHeapBytes;
      sessionHeap += session.HeapBytes;
    }
    signInHeap /= count;
    sessionHeap /= count;
    sessions.clear();
    sessions = openAll();
    reopened = ResidentBytes();
    // Freed pages inside the heap go back to the system only when asked, as a server can
    // after freeing sessions.
    sessions.clear();
    malloc_trim(0);
    sessions = openAll();
    reopenedTrimmed = ResidentBytes();
  }
  state.counters["heap_after_sign_in_bytes"] = static_cast<double>(signInHeap);
  state.counters["heap_per_session_bytes"] = static_cast<double>(sessionHeap);
  state.counters["rss_per_session_bytes"] = static_cast<double>(residentPerSession);
  state.counters["rss_reopened_over_peak_bytes"] = static_cast<double>(reopened - peak);
  state.counters["rss_reopened_after_trim_over_peak_bytes"] =
      static_cast<double>(reopenedTrimmed - peak);
}

// Server time and answer size of one click on a user of the users tree, posted as a browser
// posts it (the answer is a patch), along a person's path: a user drawn at random over the
// whole list is typed into the find box and clicked among what it finds (only the click is
// timed), and the box is cleared again.
static void BM_AdminPageTreeClick(benchmark::State& state) {
  TkavSecurityManager* manager = Database().Manager();  // also registers the host form
  TIWServerController controller;
  TBenchSession session(controller);
  session.Load();
  std::shared_ptr<TIWApplication> app = controller.FindSession(session.SessionId());
  auto* host = As<TBenchHost>(app->Forms(0));
  host->Dialog->SetSecurityManager(manager);
  app->Perform([host] { host->Dialog->Execute(); });
  session.Load();  // the administration page, whole
  TIWTreeView* users = As<TIWSecDlgForm>(app->ActiveForm())->tvUsers;
  std::mt19937 random(39);
  auto find = [&](const String& text) {
    if (session.Post("edFindUsers", "OnAsyncKeyUp", {}, {{"edFindUsers", text}}).Status != 200)
      state.SkipWithError("the find box refused a key-up");
  };
  size_t answerBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const String user = Name("user", static_cast<int>(random() % kUsers));
    find(user);
    const std::vector<int64_t> rows = users->Model()->RootsWithKey(user);
    TIWTreeViewItem* item =
        rows.empty() ? nullptr : users->Items()->ItemOfRow(std::vector<int64_t>{rows.front()});
    if (!item) state.SkipWithError(("no item " + user).c_str());
    state.ResumeTiming();
    THttpResponse answer =
        session.Post("tvUsers", "OnTreeItemClick", IntToStr(item ? item->Id() : 0));
    if (answer.Status != 200) state.SkipWithError("the click was refused");
    answerBytes = answer.Body.size();
    state.PauseTiming();
    find("");
    state.ResumeTiming();
  }
  state.counters["answer_bytes"] = static_cast<double>(answerBytes);
}

namespace {
constexpr int kFindUsers = 100000;

// 100,000 users; one in a hundred has "Zephyr" in the full name, so the six letters "zephyr"
// match 1 % of them.
TSecurityDatabase& FindDatabase() {
  static TSecurityDatabase* db = [] {
    RegisterBenchHost();
    auto* made = new TSecurityDatabase();
    TSQLiteConnection* c = made->Security()->Connection();
    c->StartTransaction();
    for (int u = 0; u < kFindUsers; ++u)
      c->ExecSQL(R"(INSERT INTO "Users" (UserName, FullName) VALUES (?, ?))",
                 {Name("user", u), (u % 100 == 0 ? "Zephyr Person " : "Person ") + IntToStr(u)});
    c->Commit();
    made->Security()->OpenTables();
    return made;
  }();
  return *db;
}

// Server time of one key-up of the users' find box, from `from` typed to `to` typed.
void FindKeyUp(benchmark::State& state, const String& from, const String& to) {
  TkavSecurityManager* manager = FindDatabase().Manager();
  TIWServerController controller;
  TBenchSession session(controller);
  session.Load();
  std::shared_ptr<TIWApplication> app = controller.FindSession(session.SessionId());
  auto* host = As<TBenchHost>(app->Forms(0));
  host->Dialog->SetSecurityManager(manager);
  app->Perform([host] { host->Dialog->Execute(); });
  session.Load();
  auto keyUp = [&](const String& text) {
    THttpResponse answer = session.Post("edFindUsers", "OnAsyncKeyUp", {}, {{"edFindUsers", text}});
    if (answer.Status != 200) state.SkipWithError("the key-up was refused");
    return answer.Body.size();
  };
  auto* page = As<TIWSecDlgForm>(app->ActiveForm());
  // Ids only grow: the last one tells whether items were built again.
  auto lastId = [page] {
    TIWTreeViewItems* items = page->tvUsers->Items();
    return items->Items(items->Count() - 1)->Id();
  };
  const int64_t firstLastId = lastId();
  size_t answerBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    keyUp(from);
    state.ResumeTiming();
    answerBytes = keyUp(to);
  }
  state.counters["items_built"] = static_cast<double>(lastId() - firstLastId);
  state.counters["answer_bytes"] = static_cast<double>(answerBytes);
  int shown = 0;
  for (int i = 0; i < page->tvUsers->Items()->Count(); ++i)
    shown += !page->tvUsers->Items()->Items(i)->Hidden();
  state.counters["users_shown"] = shown;
}
}  // namespace

// The sixth letter of a query matching 1 % of 100,000 users, to its whole answer.
static void BM_AdminPageFindSixthLetter(benchmark::State& state) {
  FindKeyUp(state, "zephy", "zephyr");
}

// Clearing that query: every user back.
static void BM_AdminPageFindClear(benchmark::State& state) {
  FindKeyUp(state, "zephyr", "");
}

BENCHMARK(BM_AdminPageFindSixthLetter)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AdminPageFindClear)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_TEMPLATE(BM_AdminPageFirstRender, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_AdminPageFirstRender, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_AdminPageFirstRenderOwnTables, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_AdminPageFirstRenderOwnTables, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AdminPageSessions)
    ->ArgsProduct({{1000, 10000}, {1, 5, 20}})
    ->Args({100000, 1})
    ->Args({100000, 5})
    ->Args({100000, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AdminPageTreeClick)->Unit(benchmark::kMicrosecond);

// Server time of Edit User on the first user (5 grants, 2 groups of 10 grants each), with and
// without the user's picture on the page, at 1,000, 10,000 and 100,000 users: the picture reads
// that user's grants and memberships, so its cost does not follow the organisation.
static void BM_EditUserWithPicture(benchmark::State& state) {
  TkavSecurityManager* manager = Database(static_cast<int>(state.range(0))).Manager();
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  auto* host = As<TBenchHost>(client.ActiveForm());
  host->Dialog->SetSecurityManager(manager);
  host->Dialog->SetShowUserPicture(state.range(1) != 0);
  client.Perform([host] { host->Dialog->Execute(); });
  client.ClickItem("tvUsers", 0);
  for (auto _ : state) {
    client.Click("btEditUser");
    state.PauseTiming();
    client.Click("btCancel");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditUserWithPicture)
    ->ArgNames({"users", "picture"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace kav
