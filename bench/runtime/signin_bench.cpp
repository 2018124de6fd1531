// Sign-ins per second against the demo in a process of its own (SQLite, 1,000 seeded users),
// from 1, 4 and 16 clients at once. Each client loads the sign-in page on a new connection,
// signs in at the demo's own password cost and signs out, so that no session stays;
// items_per_second is the sign-ins of all clients together. "own account": each client signs
// in to an account of its own, as people do; "one account": all as the administrator, where
// the throttle lets only as many checks run at once as could all fail within its allowance.
// KAV_BENCH_BEFORE_DEMO, when set, names another build of the demo (an earlier commit's) that is
// measured beside this one in the same run, under the label "before".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <kav/core-contract/PasswordHash.h>
#include <kav/platform/db/SQLiteConnection.h>
#include "DemoProcess.h"
#include "HttpPageSession.h"

namespace kav {

namespace {
const char* const kAdminPassword = "bench administrator";
constexpr int64_t kUsers = 1000;

constexpr int kMostClients = 16;

// The seeded users user0, user1, ... get the administrator's password (hashed at the demo's
// cost), written past the demo, which follows the file.
void GivePasswords(const TDemoProcess& demo) {
  TOwned<TSQLiteConnection> file(new TSQLiteConnection(nullptr));
  file->SetDatabaseName(demo.DatabaseFile());
  String hash = HashPassword(kAdminPassword);
  for (int i = 0; i < kMostClients; ++i)
    file->ExecSQL(R"(UPDATE "Users" SET Password = ? WHERE UserName = ?)",
                  {hash, "user" + IntToStr(i)});
}

// One server per program, started by the first client and kept for the later runs.
TDemoProcess& Demo(const String& program) {
  static std::mutex lock;
  static std::map<String, std::unique_ptr<TDemoProcess>> started;
  std::lock_guard guard(lock);
  std::unique_ptr<TDemoProcess>& demo = started[program];
  if (!demo) {
    demo = std::make_unique<TDemoProcess>(program, kUsers, kAdminPassword);
    GivePasswords(*demo);
  }
  return *demo;
}

void SignInAndOut(uint16_t port, const String& user) {
  THttpPageSession session(port);
  session.Load();
  String home = session.Post("btSignIn", "OnClick", {},
                             {{"edUserName", user}, {"edPassword", kAdminPassword}});
  if (home.find("btSignOut") == String::npos) throw Exception("the sign-in was refused");
  session.Post("btSignOut", "OnClick");
}

void SignIns(benchmark::State& state, const String& program, bool ownAccount) {
  uint16_t port = Demo(program).Port();
  String user = ownAccount ? "user" + IntToStr(state.thread_index()) : String("admin");
  for (auto _ : state) SignInAndOut(port, user);
  state.SetItemsProcessed(state.iterations());
}

void RegisterSignIns(const char* label, const String& program) {
  for (bool ownAccount : {true, false})
    benchmark::RegisterBenchmark(
        (String("sign-ins/") + label + (ownAccount ? "/own account" : "/one account")).c_str(),
        [program, ownAccount](benchmark::State& state) { SignIns(state, program, ownAccount); })
        ->Threads(1)
        ->Threads(4)
        ->Threads(kMostClients)
        ->UseRealTime()
        ->MinTime(3);
}

const bool kRegistered = [] {
  if (const char* before = std::getenv("KAV_BENCH_BEFORE_DEMO")) RegisterSignIns("before", before);
  RegisterSignIns("now", KAV_DEMO_PROGRAM);
  return true;
}();
}  // namespace

}  // namespace kav
