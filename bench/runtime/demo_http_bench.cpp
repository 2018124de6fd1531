// The demo's pages as a browser meets them: the server in a process of its own on a database
// of 1,000, 10,000 or 100,000 users (the shape of demo/PeerShape.h), a client on a loopback
// connection that signs in as the administrator and then times each event's POST until its
// whole answer is read. Every figure is a median (Google Benchmark's _median line):
//   open:            the click on "Security settings" that opens the administration page;
//   change password: the click that opens the change-password page;
//   grant:           the Grant button on the administration page, each time for another user
//                    (the session's first grant is made before the clock runs).
#include <benchmark/benchmark.h>

#include <memory>

#include "DemoProcess.h"
#include "HttpPageSession.h"

namespace kav {

namespace {
const char* const kAdminPassword = "bench administrator";
// None of the first users holds it (user i holds perm i, i + 101, ..., i + 404), so each grant
// adds a row; and it sits in the permissions list's first window, which the page is sent.
const char* const kGrantedPermission = "perm50";

// One server and one signed-in session, kept from one benchmark to the next of the same size.
struct TSignedIn {
  TDemoProcess Demo;
  THttpPageSession Session;
  bool AdminPageOpen = false;
  int NextUser = 0;

  explicit TSignedIn(int64_t users)
      : Demo(KAV_DEMO_PROGRAM, users, kAdminPassword), Session(Demo.Port()) {
    Session.Load();
    Session.Post("btSignIn", "OnClick", {},
                 {{"edUserName", "admin"}, {"edPassword", kAdminPassword}});
  }
};

TSignedIn& SignedIn(int64_t users) {
  static std::unique_ptr<TSignedIn> current;
  static int64_t currentUsers = 0;
  if (!current || currentUsers != users) {
    current.reset();  // one server at a time
    current = std::make_unique<TSignedIn>(users);
    currentUsers = users;
  }
  return *current;
}

// The time of one event's exchange, and the answer's size.
size_t TimedPost(benchmark::State& state, THttpPageSession& session, const String& sender,
                 const String& eventName) {
  size_t bytes = session.Post(sender, eventName).size();
  state.SetIterationTime(session.LastExchangeSeconds());
  return bytes;
}

void BM_OpenSecuritySettings(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = TimedPost(state, s.Session, "btSecurity", "OnClick");
    s.Session.Post("btClose", "OnClick");
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_OpenChangePassword(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = TimedPost(state, s.Session, "btChangePassword", "OnClick");
    s.Session.Post("btCancel", "OnClick");
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// Each grant goes to another user: the next one is selected in the users tree.
void SelectNextUser(TSignedIn& s) {
  String user = "user" + IntToStr(s.NextUser++);
  s.Session.Post("tvUsers", "OnTreeItemClick", IntToStr(s.Session.ItemId("tvUsers", user)));
}

void BM_Grant(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  if (!s.AdminPageOpen) {
    s.Session.Post("btSecurity", "OnClick");
    s.Session.Post("tvPermissions", "OnTreeItemClick",
                   IntToStr(s.Session.ItemId("tvPermissions", kGrantedPermission)));
    SelectNextUser(s);
    s.Session.Post("btAddPermisson", "OnClick");  // the session's first grant, left out
    s.AdminPageOpen = true;
  }
  for (auto _ : state) {
    SelectNextUser(s);
    TimedPost(state, s.Session, "btAddPermisson", "OnClick");
  }
}

// Size by size, so that one server runs at a time; the grants last, as they leave the
// administration page open.
#define KAV_DEMO_BENCHMARKS(users)    \
  BENCHMARK(BM_OpenSecuritySettings)  \
      ->Arg(users)                    \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()               \
      ->Iterations(1)                 \
      ->Repetitions(3)                \
      ->ReportAggregatesOnly(true);   \
  BENCHMARK(BM_OpenChangePassword)    \
      ->Arg(users)                    \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()               \
      ->Iterations(1)                 \
      ->Repetitions(9)                \
      ->ReportAggregatesOnly(true);   \
  BENCHMARK(BM_Grant)                 \
      ->Arg(users)                    \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()               \
      ->Iterations(1)                 \
      ->Repetitions(20)               \
      ->ReportAggregatesOnly(true);

KAV_DEMO_BENCHMARKS(1000)
KAV_DEMO_BENCHMARKS(10000)
KAV_DEMO_BENCHMARKS(100000)
}  // namespace

}  // namespace kav
