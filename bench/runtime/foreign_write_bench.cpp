// What another server's write costs the administration page at 100,000 users (the demo's seeded
// shape: 500 permissions, 5 grants and 2 memberships per user, 100 groups of 10 permissions), on
// SQLite and on PostgreSQL, by the server's time of the page's events:
//   first permission click: the first click on a permission after the tables were read, which
//                           builds the indexes its panel needs;
//   permission click after a foreign grant: another connection (as another server or program)
//                           grants a user drawn at random a permission, untimed; then a click on
//                           a permission, which reads the grants again;
//   lockout check:          the self-protection check of removing a user drawn at random, on the
//                           rows as they stand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include <kav/core-contract/uKavLockoutCheck.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "BenchSession.h"
#include "PgPrivateServer.h"
#include "SecurityDatabase.h"

namespace kav {

namespace {
constexpr int kUsers = 100000, kPermissions = 500, kGrantsPerUser = 5, kGroups = 100,
              kGrantsPerGroup = 10, kGroupsPerUser = 2;

class TForeignBenchHost : public TIWAppForm {
 public:
  KAV_CLASS(TForeignBenchHost, TIWAppForm)
  explicit TForeignBenchHost(TComponent* owner) : TIWAppForm(owner) {
    Dialog = new TkavIWSecurityDlg(this);
  }
  TkavIWSecurityDlg* Dialog;
};

void RegisterHost() {
  static bool registered = [] {
    InitializePackage();
    RegisterClass<TForeignBenchHost>();
    TIWAppForm::SetAsMainForm<TForeignBenchHost>();
    return true;
  }();
  (void)registered;
}

// The seed in SQL of either dialect: `series(n)` names the numbers 0 to n - 1 as column i.
template <class Connection, class Series>
void Seed(Connection* c, Series series) {
  auto q = [](const char* column) { return String("\"") + column + "\""; };
  c->ExecSQL("INSERT INTO \"Permissions\" (" + q("Permission") + ") SELECT 'perm' || p.i FROM " +
             series(kPermissions) + " p ORDER BY p.i");
  c->ExecSQL("INSERT INTO \"Groups\" (" + q("GroupName") + ") SELECT 'group' || g.i FROM " +
             series(kGroups) + " g ORDER BY g.i");
  c->ExecSQL("INSERT INTO \"GroupPermissions\" (" + q("GroupName") + ", " + q("Permission") +
             ") SELECT 'group' || g.i, 'perm' || ((g.i * 7 + k.i) % " + IntToStr(kPermissions) +
             ") FROM " + series(kGroups) + " g, " + series(kGrantsPerGroup) +
             " k ORDER BY g.i, k.i");
  c->ExecSQL("INSERT INTO \"Users\" (" + q("UserName") + ", " + q("Enabled") +
             ") SELECT 'user' || u.i, 1 = 1 FROM " + series(kUsers) + " u ORDER BY u.i");
  c->ExecSQL("INSERT INTO \"UserPermissions\" (" + q("UserName") + ", " + q("Permission") +
             ") SELECT 'user' || u.i, 'perm' || ((u.i + k.i * 101) % " + IntToStr(kPermissions) +
             ") FROM " + series(kUsers) + " u, " + series(kGrantsPerUser) + " k ORDER BY u.i, k.i");
  c->ExecSQL("INSERT INTO \"GroupMembership\" (" + q("UserName") + ", " + q("GroupName") +
             ") SELECT 'user' || u.i, 'group' || ((u.i + k.i * 37) % " + IntToStr(kGroups) +
             ") FROM " + series(kUsers) + " u, " + series(kGroupsPerUser) + " k ORDER BY u.i, k.i");
}

struct TSQLiteBackend {
  static TSecurityDatabase& Database() {
    static TSecurityDatabase* db = [] {
      RegisterHost();
      auto* made = new TSecurityDatabase();
      TSQLiteConnection* c = made->Security()->Connection();
      c->StartTransaction();
      Seed(c, [](int n) {
        return "(WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i + 1 "
               "< " +
               IntToStr(n) + ") SELECT i FROM s)";
      });
      c->Commit();
      return made;
    }();
    return *db;
  }
  static TkavSecurityManager* OpenSession(TComponent* owner) {
    return Database().Open(owner)->SecurityManager();
  }
  // Another server's connection: what it writes reaches the session's tables only through the
  // database.
  static void ForeignExec(const String& sql) {
    static TSQLiteConnection* other = [] {
      auto* c = new TSQLiteConnection(nullptr);
      c->SetDatabaseName(Database().FileName());
      return c;
    }();
    other->ExecSQL(sql);
  }
};

struct TPgBackend {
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
  static TkavSecurityManager* OpenSession(TComponent* owner) {
    static bool seeded = [] {
      RegisterHost();
      TOwned<TkavPgSecurity> security(NewSecurity(nullptr));
      CreateSecuritySchema(security->Connection());
      Seed(security->Connection(),
           [](int n) { return "(SELECT i FROM generate_series(0, " + IntToStr(n - 1) + ") i)"; });
      return true;
    }();
    (void)seeded;
    TkavPgSecurity* security = NewSecurity(owner);
    security->OpenTables();
    return security->SecurityManager();
  }
  static void ForeignExec(const String& sql) {
    static TPgConnection* other = [] {
      auto* c = new TPgConnection(nullptr);
      c->SetHost(Server().Host());
      c->SetUserName("postgres");
      c->SetDatabaseName("postgres");
      return c;
    }();
    other->ExecSQL(sql);
  }
};

// One session of an in-process server with the administration page open on its own manager.
template <class Backend>
struct TPage {
  TIWServerController Controller;
  TBenchSession Session{Controller};
  std::shared_ptr<TIWApplication> App;
  TIWSecDlgForm* Form = nullptr;
  TkavSecurityManager* Manager = nullptr;

  TPage() {
    RegisterHost();
    Session.Load();
    App = Controller.FindSession(Session.SessionId());
    auto* host = As<TForeignBenchHost>(App->Forms(0));
    Manager = Backend::OpenSession(host);
    host->Dialog->SetSecurityManager(Manager);
    String error;
    App->Perform([host] { host->Dialog->Execute(); }, error);
    Session.Load();
    Form = As<TIWSecDlgForm>(App->ActiveForm());
  }
  // The server's time of a click on the permission item `index`.
  double ClickPermission(benchmark::State& state, int index) {
    String id = IntToStr(Form->tvPermissions->Items()->Items(index)->Id());
    auto start = std::chrono::steady_clock::now();
    THttpResponse answer = Session.Post("tvPermissions", "OnTreeItemClick", id);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (answer.Status != 200) state.SkipWithError("the click was refused");
    return seconds;
  }
};

std::mt19937& Random() {
  static std::mt19937 random(52);
  return random;
}

String RandomUser() {
  return "user" + IntToStr(static_cast<int64_t>(Random()() % kUsers));
}

// A grant of a user drawn at random that no row holds yet: user i holds perm i, i + 101, ...
// (mod 500), never i + 1 + j for j below 100; each user's j counts up.
void ForeignGrant(void (*exec)(const String&)) {
  static std::map<int, int> grantsOf;
  int user = static_cast<int>(Random()() % kUsers);
  int permission = (user + 1 + grantsOf[user]++) % kPermissions;
  exec("INSERT INTO \"UserPermissions\" (\"UserName\", \"Permission\") VALUES ('user" +
       IntToStr(user) + "', 'perm" + IntToStr(permission) + "')");
}
}  // namespace

template <class Backend>
static void BM_FirstPermissionClick(benchmark::State& state) {
  TPage<Backend> page;
  for (auto _ : state) state.SetIterationTime(page.ClickPermission(state, 7));
}

template <class Backend>
static void BM_PermissionClickAfterAForeignGrant(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  int round = 0;
  for (auto _ : state) {
    ForeignGrant(&Backend::ForeignExec);
    // The other server's commit reaches this one as a notice on PostgreSQL.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.SetIterationTime(page.ClickPermission(state, ++round % 2 ? 8 : 7));
  }
}

template <class Backend>
static void BM_LockoutCheckOfAUserRemoval(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  for (auto _ : state)
    RefuseLockout(page.Manager, {"perm7", "perm8"}, TkavRemoval::OfUser(RandomUser()));
}

BENCHMARK_TEMPLATE(BM_FirstPermissionClick, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_PermissionClickAfterAForeignGrant, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_LockoutCheckOfAUserRemoval, TSQLiteBackend)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPermissionClick, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_PermissionClickAfterAForeignGrant, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_LockoutCheckOfAUserRemoval, TPgBackend)->Unit(benchmark::kMillisecond);

}  // namespace kav
