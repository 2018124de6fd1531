// TIWServerController: one per process. Its settings, the sessions, and the routing of every
// HTTP request: internal files, page loads and events, each session's requests in its own queue.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include <kav/platform/iw/HttpServer.h>
#include <kav/platform/iw/SerialQueue.h>
#include <kav/platform/iw/WorkerPool.h>

namespace kav {

class TIWApplication;

// What the server tells of a signed-in session: nothing that would let anyone use it.
struct TIWSessionSummary {
  int64_t Serial = 0;  // the session's own, never given to another in this process
  String UserName;
  String ClientAddress;       // of its latest request
  int64_t SignedInAt = 0;     // milliseconds since the epoch, UTC
  int64_t LastRequestAt = 0;  // when its latest request was answered
};

class TIWServerController {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr const char* kSessionCookie = "IW_SessionID";

  TIWServerController();
  TIWServerController(const TIWServerController&) = delete;
  TIWServerController& operator=(const TIWServerController&) = delete;
  ~TIWServerController();  // Stop

  const String& BoundAddress() const { return FBoundAddress; }  // default 127.0.0.1
  void SetBoundAddress(const String& address) { FBoundAddress = address; }
  uint16_t Port() const { return FPort; }  // default 8080; 0 picks a free port at Start
  void SetPort(uint16_t port) { FPort = port; }
  std::chrono::seconds SessionTimeout() const { return FSessionTimeout; }  // default 10 min
  void SetSessionTimeout(std::chrono::seconds timeout) { FSessionTimeout = timeout; }
  // A session counts as in use once it has posted an event or changed its id (a browser that
  // ran the page's script, or a sign-in); until then it is only a page handed out, expires
  // after the shorter timeout and gives way to a new session when a cap is reached.
  std::chrono::seconds UnusedSessionTimeout() const { return FUnusedSessionTimeout; }  // 2 min
  void SetUnusedSessionTimeout(std::chrono::seconds timeout) { FUnusedSessionTimeout = timeout; }
  // For applications whose pages sit behind a sign-in: posted events do not count as use, only
  // a changed id (ChangeSessionId at sign-in) does, so that sessions which have only tried to
  // sign in stay as cheap as unused ones. Off by default: every post counts.
  bool UseStartsAtSignIn() const { return FUseStartsAtSignIn; }
  void SetUseStartsAtSignIn(bool v) { FUseStartsAtSignIn = v; }
  // Beyond it the oldest unused session gives way, and without one a new session gets 503.
  int MaxSessions() const { return FMaxSessions; }
  void SetMaxSessions(int n) { FMaxSessions = n; }
  // The same, counting only the sessions started from one client address.
  int MaxSessionsPerAddress() const { return FMaxSessionsPerAddress; }
  void SetMaxSessionsPerAddress(int n) { FMaxSessionsPerAddress = n; }
  int MaxQueuedRequests() const { return FMaxQueued; }  // per session; beyond it 429
  void SetMaxQueuedRequests(int n) { FMaxQueued = n; }
  // The threads that run sessions' requests once started, different sessions side by side;
  // the HTTP server's own threads only read and write. Default: one per core. Before Start.
  int Workers() const { return FWorkers; }
  void SetWorkers(int n) { FWorkers = n; }
  THttpLimits& HttpLimits() { return FLimits; }
  // The host names (or addresses) the Host header may name, any port, A-Z folded; others get
  // 400, so that a name rebound to this machine's address reaches nothing. The bound address
  // (and `localhost` on a loopback address) is always allowed; only a server bound to every
  // address with none set answers any host, since it cannot know its names.
  void SetAllowedHosts(std::vector<String> hosts) { FAllowedHosts = std::move(hosts); }
  // HTTPS with a certificate chain and its private key (PEM files), checked at Start. Empty,
  // the default: plain HTTP.
  void SetTlsFiles(const String& certificateChainFile, const String& privateKeyFile) {
    FTlsCertificateFile = certificateChainFile;
    FTlsKeyFile = privateKeyFile;
  }
  // The reverse proxies whose X-Forwarded-For and X-Forwarded-Proto are believed; they give a
  // request its client address and say whether it came over https. Empty, the default: none.
  void SetTrustedProxies(std::vector<String> addresses) { FTrustedProxies = std::move(addresses); }
  // Sent on every answer to a request that came over https (whose session cookie is then
  // Secure too); by default a year, without includeSubDomains. Empty: not sent.
  const String& StrictTransportSecurity() const { return FStrictTransportSecurity; }
  void SetStrictTransportSecurity(const String& value) { FStrictTransportSecurity = value; }
  // Held while a session answers a request and while it is freed, for what sessions share
  // without a lock of its own (one database connection for all). Null, the default: sessions
  // run in parallel.
  void SetSessionLock(std::recursive_mutex* lock) { FSessionLock = lock; }
  // For a load balancer: a GET or HEAD of `path` answers 200 when `check` returns true and 503
  // when it returns false or throws, with no session, no cookie and no session cap involved.
  // The check (the application's, such as a database round trip) runs on a worker, never on a
  // thread that reads connections, and may run on several workers at once. An empty path, the
  // default: no such path.
  using THealthCheck = std::function<bool()>;
  void SetHealthCheck(String path, THealthCheck check) {
    FHealthPath = std::move(path);
    FHealthCheck = std::move(check);
  }
  // Runs `work` with the session lock left, when the calling thread holds it for a request, so
  // that other sessions go on meanwhile: for a slow step that touches nothing the sessions
  // share, such as a password hash. Otherwise it simply runs `work`.
  static void RunOutsideSessionLock(const std::function<void()>& work);

  // Listens on the bound address and returns the port; from then on sessions run their
  // requests on the workers (before, in the caller's thread), and idle sessions are swept
  // every second.
  uint16_t Start();
  void WaitForStopSignal();
  // Lets the requests under way finish, stops the server and frees every session.
  void Stop();

  // Answers one request, from any thread; `reply` is called exactly once.
  void Serve(THttpRequest request, THttpServer::TReply reply);

  int SessionCount() const;
  // The session with this id, or null.
  std::shared_ptr<TIWApplication> FindSession(std::string_view id) const;
  // Frees the sessions idle for longer than the timeout at `now` (also done every second once
  // started, off every request's path).
  void ExpireIdleSessions(TClock::time_point now);

  // The signed-in sessions (those whose application named a user), newest sign-in first: up to
  // `count` after the one given by `after` (its SignedInAt and Serial; null: from the newest).
  // Kept in that order as sessions sign in and go, so a page costs what it shows.
  std::vector<TIWSessionSummary> SignedInSessions(const TIWSessionSummary* after, int count) const;
  // Ends the session `serial` at its next request: the end is posted into its own queue and
  // carried out before its next request is dispatched (TIWApplication::RequestEnd), so nothing
  // of it is touched from here. It leaves the list at once. False when no such session is
  // signed in, or its queue is full.
  bool EndSession(int64_t serial, const String& reason);

 private:
  friend class TIWApplication;
  struct TSession {
    std::shared_ptr<TIWApplication> App;
    TClock::time_point LastUsed;
    String ClientAddress;  // where it was started
    bool InUse = false;
    // As its own requests last left it; a session being ended is no longer listed.
    TIWSessionSummary Shown;
    bool Ending = false;
  };
  using TSessions = std::map<String, TSession, std::less<>>;
  // Signed-in sessions by (SignedInAt, Serial).
  using TSignedIn = std::set<std::pair<int64_t, int64_t>>;

  // Under FLock, after a request of the session: who is signed in and from where, as its
  // application says now.
  void NoteAnswered(TSession& session);
  // Under FLock, before a session leaves FSessions.
  void Unlist(const TSession& session);

  void SessionIdChanged(const String& previous, const String& current);
  // The request's session, found by its cookie (`routedUnder` gets the id it was found under)
  // or, when `create`, made for it (`routedUnder` stays empty); null with `status` otherwise.
  std::shared_ptr<TIWApplication> SessionFor(const THttpRequest& request, bool create, int& status,
                                             String& routedUnder);
  // SessionFor under FLock; a session that gave way for the new one goes into `evicted`.
  std::shared_ptr<TIWApplication> FindOrAddSession(const THttpRequest& request, bool create,
                                                   int& status, String& routedUnder,
                                                   std::shared_ptr<TIWApplication>& evicted);
  // Under FLock: whether a session from `address` may be added, after moving the unused session
  // that gives way for it (if one must) into `evicted`.
  bool MakeRoomFor(const String& address, std::shared_ptr<TIWApplication>& evicted);
  void RunInSession(std::shared_ptr<TIWApplication> app, String routedUnder, THttpRequest request,
                    THttpServer::TReply reply);
  void Forget(const TIWApplication& app);
  void SweepEverySecond(std::stop_token stop);
  void ReturnFreedMemory();
  bool HostAllowed(const THttpRequest& request) const;
  void AnswerHealth(THttpServer::TReply reply);

  String FBoundAddress = "127.0.0.1";
  uint16_t FPort = 8080;
  std::chrono::seconds FSessionTimeout{600};
  std::chrono::seconds FUnusedSessionTimeout{120};
  int FMaxSessions = 10000;
  int FMaxSessionsPerAddress = 100;
  bool FUseStartsAtSignIn = false;
  int FMaxQueued = 16;
  int FWorkers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  THttpLimits FLimits;
  std::vector<String> FAllowedHosts;
  String FTlsCertificateFile;
  String FTlsKeyFile;
  std::vector<String> FTrustedProxies;
  String FStrictTransportSecurity = "max-age=31536000";
  std::recursive_mutex* FSessionLock = nullptr;
  String FHealthPath;
  THealthCheck FHealthCheck;
  std::unique_ptr<THttpServer> FServer;
  std::unique_ptr<TWorkerPool> FWorkerPool;
  TSerialQueue::TExecutor FExecutor;
  std::mutex FSweepWaitLock;
  std::condition_variable_any FSweepWake;
  std::jthread FSweeper;

  mutable std::mutex FLock;
  TSessions FSessions;
  TSignedIn FSignedIn;
  std::unordered_map<int64_t, String> FIdOfSerial;
  // Set when a session is freed; the next sweep hands the freed memory back.
  std::shared_ptr<std::atomic<bool>> FSessionFreed = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kav
