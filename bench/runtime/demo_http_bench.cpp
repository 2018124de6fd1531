// The demo's pages as a browser meets them: the server in a process of its own on a database
// of 1,000, 10,000 or 100,000 users (the shape of demo/PeerShape.h), a client on a loopback
// connection that signs in as the administrator and then times each event's POST until its
// whole answer is read. Every figure is a median (Google Benchmark's _median line):
//   open:            the click on "Security settings" that opens the administration page;
//   change password: the click that opens the change-password page;
//   grant:           the Grant button on the administration page as a person reaches it: a
//                    user drawn at random over the whole list found with the find box and
//                    clicked, the permission clicked, the button pressed (only the press is
//                    timed; the session's first grant is made before the clock runs);
//   revoke:          Remove Permission on a permission just granted as above (untimed), which
//                    the grant left selected;
//   remove member:   Remove User of the Membership tab on a member just added (untimed), a user
//                    drawn at random and found with the find box;
//   add user, rename user: OK on the user page opened by Add User or Edit User, until the
//                    administration page is back, with a user drawn at random found with the
//                    find box and clicked first (the one renamed);
//   remove user:     Remove User of the Users tab on a user drawn at random, found likewise.
// And the server's resident size from outside as administrators' sessions open (range 1 of
// them), each signing in, opening the administration page and granting another user a
// permission there (the demo has one administrator, so all sign in as it): what each adds, and
// what each hands back when they have all signed out (the rest is the server's once for all:
// files read, its database cache, its threads' heaps).
// Every write takes users drawn at random over the whole list, each at most once a run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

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
  int NextAdded = 0;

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

// The time of a write's exchange; a write whose status line does not say `done` was not made.
void TimedWrite(benchmark::State& state, THttpPageSession& session, const String& sender,
                const String& done, const std::vector<std::pair<String, String>>& values = {}) {
  if (session.Post(sender, "OnClick", {}, values).find(done) == String::npos)
    state.SkipWithError((sender + " did not say " + done).c_str());
  state.SetIterationTime(session.LastExchangeSeconds());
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

void OpenUsersTab(TSignedIn& s);

// A user drawn at random over the whole list whom no earlier write of the run took, and who
// `fits`. User 0 is left out: the session's first grant went to it.
String RandomUntouchedUser(int64_t users, const std::function<bool(int64_t)>& fits) {
  static std::mt19937 random(39);
  static std::set<int64_t> taken{0};
  for (;;) {
    int64_t user = static_cast<int64_t>(random() % static_cast<uint64_t>(users));
    if (fits(user) && taken.insert(user).second) return "user" + IntToStr(user);
  }
}

// Lacks kGrantedPermission: user i holds perm i, i + 101, ... (mod 500).
bool LacksTheGrant(int64_t user) {
  for (int k = 0; k < 5; ++k)
    if ((user + k * 101) % 500 == 50) return false;
  return true;
}

// Typed into the users' find box, and clicked among what it finds.
void FindAndClickUser(TSignedIn& s, const String& user) {
  s.Session.Post("edFindUsers", "OnAsyncKeyUp", {}, {{"edFindUsers", user}});
  s.Session.Post("tvUsers", "OnTreeItemClick", IntToStr(s.Session.ItemId("tvUsers", user)));
}

void ClearUsersFind(TSignedIn& s) {
  s.Session.Post("edFindUsers", "OnAsyncKeyUp", {}, {{"edFindUsers", ""}});
}

// As a person makes it: the user found with the users' find box and clicked, the permission
// clicked, then Add Permisson; the find box is cleared afterwards. `timed` decides whether the
// button's answer (the panel, following the permission, updated in it) is the iteration's time.
void GrantAsClicked(benchmark::State& state, TSignedIn& s, bool timed) {
  FindAndClickUser(s, RandomUntouchedUser(state.range(0), LacksTheGrant));
  s.Session.Post("tvPermissions", "OnTreeItemClick",
                 IntToStr(s.Session.ItemId("tvPermissions", kGrantedPermission)));
  if (timed)
    TimedWrite(state, s.Session, "btAddPermisson", "Granted");
  else
    s.Session.Post("btAddPermisson", "OnClick");
  ClearUsersFind(s);
}

void BM_Grant(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  for (auto _ : state) GrantAsClicked(state, s, true);
}

// The Users tab with perm50 selected, where the session's first grant left it.
void OpenUsersTab(TSignedIn& s) {
  if (s.AdminPageOpen) return;
  s.Session.Post("btSecurity", "OnClick");
  s.Session.Post("tvPermissions", "OnTreeItemClick",
                 IntToStr(s.Session.ItemId("tvPermissions", kGrantedPermission)));
  s.Session.Post("tvUsers", "OnTreeItemClick", IntToStr(s.Session.ItemId("tvUsers", "user0")));
  s.Session.Post("btAddPermisson", "OnClick");  // the session's first grant, left out
  s.AdminPageOpen = true;
}

// The grant selects the new permission item, which Remove Permission then revokes.
void BM_Revoke(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  for (auto _ : state) {
    GrantAsClicked(state, s, false);
    TimedWrite(state, s.Session, "btRemovePermission", "Revoked perm50 from user");
  }
}

// A user drawn at random over the whole list, found with the find box of the members' list and
// clicked, added to group20 (of which user i, in groups i % 100 and (i + 37) % 100, is not a
// member), untimed; the addition selects the new member, which Remove User then removes.
void BM_RemoveMember(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  s.Session.ShowTab("tabPermissions", 2);
  for (auto _ : state) {
    const String user = RandomUntouchedUser(state.range(0), [](int64_t number) {
      return number % 100 != 20 && (number + 37) % 100 != 20;
    });
    s.Session.Post("edFindUserMembers", "OnAsyncKeyUp", {}, {{"edFindUserMembers", user}});
    s.Session.Post("tvUserMembers", "OnTreeItemClick",
                   IntToStr(s.Session.ItemId("tvUserMembers", user)));
    s.Session.Post("tvGroupMembers", "OnTreeItemClick",
                   IntToStr(s.Session.ItemId("tvGroupMembers", "group20")));
    s.Session.Post("btAddPermMembers", "OnClick");
    TimedWrite(state, s.Session, "btRemovePermMembers", "Removed " + user + " from group20.");
    s.Session.Post("edFindUserMembers", "OnAsyncKeyUp", {}, {{"edFindUserMembers", ""}});
  }
  s.Session.ShowTab("tabPermissions", 0);
}

// The user page of Add User or Edit User, its name typed and OK pressed.
void PostUserPage(benchmark::State& state, TSignedIn& s, const String& button,
                  const String& userName, const String& done) {
  s.Session.Post(button, "OnClick");
  TimedWrite(state, s.Session, "cbOK", done + userName + ".", {{"edUserName", userName}});
}

void BM_AddUser(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  for (auto _ : state) {
    FindAndClickUser(s, RandomUntouchedUser(state.range(0), [](int64_t) { return true; }));
    PostUserPage(state, s, "btAddUser", "added" + IntToStr(s.NextAdded++), "Added user ");
    ClearUsersFind(s);
  }
}

void BM_RenameUser(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  for (auto _ : state) {
    const String user = RandomUntouchedUser(state.range(0), [](int64_t) { return true; });
    FindAndClickUser(s, user);
    PostUserPage(state, s, "btEditUser", "renamed" + user.substr(4), "Saved user ");
    ClearUsersFind(s);
  }
}

void BM_RemoveUser(benchmark::State& state) {
  TSignedIn& s = SignedIn(state.range(0));
  OpenUsersTab(s);
  for (auto _ : state) {
    const String user = RandomUntouchedUser(state.range(0), [](int64_t) { return true; });
    FindAndClickUser(s, user);
    TimedWrite(state, s.Session, "btRemove", "Removed user " + user + ".");
    ClearUsersFind(s);
  }
}

int64_t ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + IntToStr(static_cast<int64_t>(pid)) + "/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_AdminSessionsResident(benchmark::State& state) {
  const int64_t users = state.range(0);
  const int count = static_cast<int>(state.range(1));
  int64_t before = 0, peak = 0, after = 0;
  for (auto _ : state) {
    TDemoProcess demo(KAV_DEMO_PROGRAM, users, kAdminPassword);
    before = ResidentBytes(demo.Pid());
    std::vector<std::unique_ptr<THttpPageSession>> sessions;
    for (int i = 0; i < count; ++i) {
      auto& session = *sessions.emplace_back(std::make_unique<THttpPageSession>(demo.Port()));
      session.Load();
      session.Post("btSignIn", "OnClick", {},
                   {{"edUserName", "admin"}, {"edPassword", kAdminPassword}});
      session.Post("btSecurity", "OnClick");
      session.Post("tvPermissions", "OnTreeItemClick",
                   IntToStr(session.ItemId("tvPermissions", kGrantedPermission)));
      const String user = "user" + IntToStr(i);
      session.Post("tvUsers", "OnTreeItemClick", IntToStr(session.ItemId("tvUsers", user)));
      if (session.Post("btAddPermisson", "OnClick").find("Granted") == String::npos)
        state.SkipWithError(("the grant to " + user + " was not made").c_str());
    }
    peak = ResidentBytes(demo.Pid());
    for (auto& session : sessions) {
      session->Post("btClose", "OnClick");
      try {
        session->Post("btSignOut", "OnClick");
      } catch (const Exception&) {
        // The answer ends the session: it is no page to read.
      }
    }
    sessions.clear();
    // The server hands freed memory back at its next sweep, which a request starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    THttpPageSession(demo.Port()).Load();
    after = ResidentBytes(demo.Pid());
  }
  state.counters["rss_per_session_bytes"] = static_cast<double>((peak - before) / count);
  state.counters["rss_handed_back_per_session_bytes"] = static_cast<double>((peak - after) / count);
  state.counters["rss_kept_after_all_ended_bytes"] = static_cast<double>(after - before);
}

// Size by size, so that one server runs at a time; the writes last, as they leave the
// administration page open.
// 20 of each write, each on another user.
#define KAV_DEMO_WRITE(bench, users)  \
  BENCHMARK(bench)                    \
      ->Arg(users)                    \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()               \
      ->Iterations(1)                 \
      ->Repetitions(20)               \
      ->ReportAggregatesOnly(true);
#define KAV_DEMO_BENCHMARKS(users)       \
  BENCHMARK(BM_OpenSecuritySettings)     \
      ->Arg(users)                       \
      ->Unit(benchmark::kMillisecond)    \
      ->UseManualTime()                  \
      ->Iterations(1)                    \
      ->Repetitions(3)                   \
      ->ReportAggregatesOnly(true);      \
  BENCHMARK(BM_OpenChangePassword)       \
      ->Arg(users)                       \
      ->Unit(benchmark::kMillisecond)    \
      ->UseManualTime()                  \
      ->Iterations(1)                    \
      ->Repetitions(9)                   \
      ->ReportAggregatesOnly(true);      \
  KAV_DEMO_WRITE(BM_Grant, users)        \
  KAV_DEMO_WRITE(BM_Revoke, users)       \
  KAV_DEMO_WRITE(BM_RemoveMember, users) \
  KAV_DEMO_WRITE(BM_AddUser, users)      \
  KAV_DEMO_WRITE(BM_RenameUser, users)   \
  KAV_DEMO_WRITE(BM_RemoveUser, users)

KAV_DEMO_BENCHMARKS(1000)
KAV_DEMO_BENCHMARKS(10000)
BENCHMARK(BM_AdminSessionsResident)
    ->ArgsProduct({{10000}, {1, 5, 20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
KAV_DEMO_BENCHMARKS(100000)
}  // namespace

}  // namespace kav
