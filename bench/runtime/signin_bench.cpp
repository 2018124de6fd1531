// Sign-ins per second against the demo in a process of its own (SQLite, 1,000 seeded users),
// from 1, 4 and 16 clients at once. Each client loads the sign-in page on a new connection,
// signs in as the administrator at the demo's own password cost and signs out, so that no
// session stays; items_per_second is the sign-ins of all clients together.
// KAV_BENCH_BEFORE_DEMO, when set, names another build of the demo (an earlier commit's) that is
// measured beside this one in the same run, under the label "before".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "DemoProcess.h"
#include "HttpPageSession.h"

namespace kav {

namespace {
const char* const kAdminPassword = "bench administrator";
constexpr int64_t kUsers = 1000;

// One server per program, started by the first client and kept for the later runs.
TDemoProcess& Demo(const String& program) {
  static std::mutex lock;
  static std::map<String, std::unique_ptr<TDemoProcess>> started;
  std::lock_guard guard(lock);
  std::unique_ptr<TDemoProcess>& demo = started[program];
  if (!demo) demo = std::make_unique<TDemoProcess>(program, kUsers, kAdminPassword);
  return *demo;
}

void SignInAndOut(uint16_t port) {
  THttpPageSession session(port);
  session.Load();
  String home = session.Post("btSignIn", "OnClick", {},
                             {{"edUserName", "admin"}, {"edPassword", kAdminPassword}});
  if (home.find("btSignOut") == String::npos) throw Exception("the sign-in was refused");
  session.Post("btSignOut", "OnClick");
}

void SignIns(benchmark::State& state, const String& program) {
  uint16_t port = Demo(program).Port();
  for (auto _ : state) SignInAndOut(port);
  state.SetItemsProcessed(state.iterations());
}

void RegisterSignIns(const char* label, const String& program) {
  benchmark::RegisterBenchmark((String("sign-ins/") + label).c_str(),
                               [program](benchmark::State& state) { SignIns(state, program); })
      ->Threads(1)
      ->Threads(4)
      ->Threads(16)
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
