// The administration page along a person's path at 100,000 users (the demo's seeded
// shape: 500 permissions, 5 grants and 2 memberships per user, 100 groups of 10 permissions), on
// SQLite and on PostgreSQL, by the server's time of the page's events:
//   first permission click: the first click on a permission after the tables were read, which
//                           builds the indexes its panel needs;
//   permission click after a foreign grant: another connection (as another server or program)
//                           grants a user drawn at random a permission, untimed; then a click on
//                           a permission, where the page notices the newer rows;
//   reload after a foreign grant: the same grant, then the grants table's first locate (a
//                           grant's check), which reads the rows again and finds its index;
//   lockout check:          the self-protection check of removing a user drawn at random, on the
//                           rows as they stand;
//   user click, permission click: a selection click on a user or a permission drawn at random,
//                           the panel following it;
//   grant as clicked:       a user drawn at random, a permission they lack, Add Permisson.
//   revoke as clicked:      the same grant, untimed, then Remove Permission on the permission
//                           it left selected under the user.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <unordered_map>

#include <kav/core-contract/uKavEffectiveRights.h>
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
    App->Perform([host] { host->Dialog->Execute(); });
    Session.Load();
    Form = As<TIWSecDlgForm>(App->ActiveForm());
  }
  // The server's time of a post, from its arrival to its answer.
  double Timed(benchmark::State& state, const String& sender, const String& eventName,
               const String& parameter = {}) {
    auto start = std::chrono::steady_clock::now();
    THttpResponse answer = Session.Post(sender, eventName, parameter);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (answer.Status != 200) state.SkipWithError((sender + " was refused").c_str());
    return seconds;
  }
  double ClickPermission(benchmark::State& state, int permission) {
    return Click(state, Form->tvPermissions, PermissionItems, "perm" + IntToStr(permission));
  }
  double ClickUser(benchmark::State& state, int user) {
    return Click(state, Form->tvUsers, UserItems, "user" + IntToStr(user));
  }
  double Click(benchmark::State& state, TIWTreeView* tree,
               std::unordered_map<String, TIWTreeViewItem*>& items, const String& key) {
    if (items.empty())
      for (int i = 0; i < tree->Items()->Count(); ++i)
        if (TIWTreeViewItem* item = tree->Items()->Items(i); !item->Parent())
          items.emplace(ItemKey(item), item);
    auto found = items.find(key);
    if (found == items.end()) {
      state.SkipWithError(("no item " + key).c_str());
      return 0;
    }
    return Timed(state, tree->Name(), "OnTreeItemClick", IntToStr(found->second->Id()));
  }
  // The top-level items by key, found once (the benchmarks' writes add only children).
  std::unordered_map<String, TIWTreeViewItem*> UserItems, PermissionItems;
};

std::mt19937& Random() {
  static std::mt19937 random(52);
  return random;
}

String RandomUser() {
  return "user" + IntToStr(static_cast<int64_t>(Random()() % kUsers));
}

int RandomUserNumber() {
  return static_cast<int>(Random()() % kUsers);
}

// A permission `user` does not hold yet: user i holds perm i, i + 101, ... (mod 500), never
// i + 1 + j for j below 100; each user's j counts up, for the grants of all benchmarks.
int NewPermissionOf(int user) {
  static std::map<int, int> grantsOf;
  return (user + 1 + grantsOf[user]++) % kPermissions;
}

void ForeignGrant(void (*exec)(const String&)) {
  int user = RandomUserNumber();
  exec("INSERT INTO \"UserPermissions\" (\"UserName\", \"Permission\") VALUES ('user" +
       IntToStr(user) + "', 'perm" + IntToStr(NewPermissionOf(user)) + "')");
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
static void BM_ReloadAfterAForeignGrant(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  TDataSet* grants = page.Manager->UserBindary()->UserPermissions()->RequireDataSet();
  const String fields = page.Manager->UserBindary()->UserPermissions()->UserNameField() + ";" +
                        page.Manager->UserBindary()->UserPermissions()->PermissionField();
  grants->Locate(fields, VarArrayOf({"user1", "perm1"}));
  for (auto _ : state) {
    ForeignGrant(&Backend::ForeignExec);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(grants->Locate(fields, VarArrayOf({RandomUser(), "perm1"})));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

template <class Backend>
static void BM_LockoutCheckOfAUserRemoval(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  for (auto _ : state)
    RefuseLockout(page.Manager, {"perm7", "perm8"}, TkavRemoval::OfUser(RandomUser()));
}

// Selection clicks with the panel following them: a user drawn at random (the panel lists
// their rights), or a permission drawn at random (its holders).
template <class Backend>
static void BM_UserClick(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  for (auto _ : state) state.SetIterationTime(page.ClickUser(state, RandomUserNumber()));
}

template <class Backend>
static void BM_PermissionClick(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  for (auto _ : state)
    state.SetIterationTime(
        page.ClickPermission(state, static_cast<int>(Random()() % kPermissions)));
}

// The panel's answer for a permission drawn at random, without the page: what of the
// permission click is the core's.
template <class Backend>
static void BM_HoldersOf(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  size_t holders = 0;
  for (auto _ : state)
    holders =
        HoldersOf(page.Manager, "perm" + IntToStr(static_cast<int64_t>(Random()() % kPermissions)))
            .size();
  state.counters["holders"] = static_cast<double>(holders);
}

// Before the clock runs, the session's first grant (whose locates build the indexes a grant's
// checks use) and the first user click (the index of a user's rights).
template <class Backend>
void FirstGrant(benchmark::State& state, TPage<Backend>& page) {
  page.ClickUser(state, 0);
  page.ClickPermission(state, NewPermissionOf(0));
  page.Timed(state, "btAddPermisson", "OnClick");
}

// A grant as a person makes it: the user drawn at random over the whole list is clicked, then a
// permission they lack, then Add Permisson; the press is timed (the panel, following the
// permission, updated in it), the two selection clicks are counted beside it.
template <class Backend>
static void BM_GrantAsClicked(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  FirstGrant(state, page);
  double userClicks = 0, permissionClicks = 0;
  for (auto _ : state) {
    int user = RandomUserNumber();
    userClicks += page.ClickUser(state, user);
    permissionClicks += page.ClickPermission(state, NewPermissionOf(user));
    state.SetIterationTime(page.Timed(state, "btAddPermisson", "OnClick"));
    if (!page.Form->lbStatus || page.Form->lbStatus->Caption().find("Granted") != 0)
      state.SkipWithError("the grant was not made");
  }
  double n = static_cast<double>(state.iterations());
  state.counters["user_click_ms"] = userClicks / n * 1000;
  state.counters["permission_click_ms"] = permissionClicks / n * 1000;
}

// The grant above, untimed, then Remove Permission on the new item the grant selected, with the
// panel (still following the permission) updated in its answer.
template <class Backend>
static void BM_RevokeAsClicked(benchmark::State& state) {
  TPage<Backend> page;
  page.ClickPermission(state, 7);
  FirstGrant(state, page);
  for (auto _ : state) {
    int user = RandomUserNumber();
    page.ClickUser(state, user);
    page.ClickPermission(state, NewPermissionOf(user));
    page.Timed(state, "btAddPermisson", "OnClick");
    state.SetIterationTime(page.Timed(state, "btRemovePermission", "OnClick"));
    if (!page.Form->lbStatus || page.Form->lbStatus->Caption().find("Revoked") != 0)
      state.SkipWithError("the revoke was not made");
  }
}

#define KAV_PATH_BENCHMARKS(Backend)                                                               \
  BENCHMARK_TEMPLATE(BM_UserClick, Backend)->Unit(benchmark::kMillisecond)->UseManualTime();       \
  BENCHMARK_TEMPLATE(BM_PermissionClick, Backend)->Unit(benchmark::kMillisecond)->UseManualTime(); \
  BENCHMARK_TEMPLATE(BM_HoldersOf, Backend)->Unit(benchmark::kMillisecond);                        \
  BENCHMARK_TEMPLATE(BM_GrantAsClicked, Backend)                                                   \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->UseManualTime()                                                                            \
      ->Iterations(50);                                                                            \
  BENCHMARK_TEMPLATE(BM_RevokeAsClicked, Backend)                                                  \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->UseManualTime()                                                                            \
      ->Iterations(50)

BENCHMARK_TEMPLATE(BM_FirstPermissionClick, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_PermissionClickAfterAForeignGrant, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_ReloadAfterAForeignGrant, TSQLiteBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_LockoutCheckOfAUserRemoval, TSQLiteBackend)->Unit(benchmark::kMillisecond);
KAV_PATH_BENCHMARKS(TSQLiteBackend);
BENCHMARK_TEMPLATE(BM_FirstPermissionClick, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_PermissionClickAfterAForeignGrant, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_ReloadAfterAForeignGrant, TPgBackend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_LockoutCheckOfAUserRemoval, TPgBackend)->Unit(benchmark::kMillisecond);
KAV_PATH_BENCHMARKS(TPgBackend);

}  // namespace kav
