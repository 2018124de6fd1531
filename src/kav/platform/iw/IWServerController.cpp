#include <kav/platform/iw/IWServerController.h>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>
#include <vector>

#include <kav/platform/iw/HttpCompression.h>
#include <kav/platform/iw/HttpOrigin.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/platform/iw/IWServerInternalFiles.h>

namespace kav {

namespace {
// Over https the browser must never send the cookie over plain HTTP.
String SessionCookie(const String& id, bool secure) {
  return String(TIWServerController::kSessionCookie) + "=" + id + "; Path=/; HttpOnly" +
         (secure ? "; Secure" : "") + "; SameSite=Lax";
}

String ExpiredCookie(bool secure) {
  return SessionCookie(String(), secure) + "; Max-Age=0";
}

String CookieSessionId(const THttpRequest& request) {
  auto cookies = ParseCookies(request.Header("Cookie"));
  auto it = cookies.find(TIWServerController::kSessionCookie);
  return it == cookies.end() ? String() : it->second;
}

// A request refused before it reaches its session.
THttpResponse LoggedRefusal(int status, const char* text) {
  TIWLog::Warning("request refused with " + IntToStr(status) + ": " + text);
  return THttpResponse::Text(status, String(text) + "\n");
}

// Each answer is logged with the request's method and path (never its query) and the time taken.
THttpServer::TReply LoggedReply(const THttpRequest& request, THttpServer::TReply reply) {
  if (!TIWLog::Enabled(llInfo)) return reply;
  return [line = request.Method + " " + request.Path(), start = TIWServerController::TClock::now(),
          reply = std::move(reply)](THttpResponse response) {
    std::chrono::duration<double, std::milli> taken = TIWServerController::TClock::now() - start;
    char time[32];
    std::snprintf(time, sizeof time, " %.1f ms", taken.count());
    TIWLog::Info(line + " " + IntToStr(response.Status) + time);
    reply(std::move(response));
  };
}

// The host of a Host header without its port: "[::1]:80" is "::1", "a.example:80" "a.example".
std::string_view HostName(std::string_view host) {
  if (host.starts_with('[')) return host.substr(1, host.find(']') - 1);
  return host.substr(0, host.find(':'));
}

// Locks `lock` when there is one.
std::unique_lock<std::recursive_mutex> LockIfAny(std::recursive_mutex* lock) {
  return lock ? std::unique_lock(*lock) : std::unique_lock<std::recursive_mutex>();
}

// The session lock a request holds on this thread, once, while its session answers it.
thread_local std::recursive_mutex* tRequestSessionLock = nullptr;

class TRequestHoldsSessionLock {
 public:
  explicit TRequestHoldsSessionLock(std::recursive_mutex* lock) { tRequestSessionLock = lock; }
  ~TRequestHoldsSessionLock() { tRequestSessionLock = nullptr; }
};

// On every answer: no page runs a script of its own or can be framed, no file is taken for
// another type, and other sites are not told our addresses. The pages set styles inline.
const std::vector<std::pair<String, String>>& SecurityHeaders() {
  static const std::vector<std::pair<String, String>> headers{
      {"Content-Security-Policy",
       "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
       "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'"},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "same-origin"},
  };
  return headers;
}

void AddSecurityHeaders(THttpResponse& response) {
  for (const auto& [name, value] : SecurityHeaders()) response.SetHeader(name, value);
}

void RunInCallersThread(TSerialQueue::TTask task) {
  task();
}

int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

THttpResponse Refusal(int status, const char* text) {
  THttpResponse r = THttpResponse::Text(status, String(text) + "\n");
  if (status == 405) r.SetHeader("Allow", "GET, HEAD, POST");
  return r;
}
}  // namespace

TIWServerController::TIWServerController() : FExecutor(RunInCallersThread) {}

TIWServerController::~TIWServerController() {
  Stop();
}

uint16_t TIWServerController::Start() {
  FServer = std::make_unique<THttpServer>(FLimits,
                                          [this](THttpRequest request, THttpServer::TReply reply) {
                                            Serve(std::move(request), std::move(reply));
                                          });
  if (!FTlsCertificateFile.empty() || !FTlsKeyFile.empty())
    FServer->UseTls(FTlsCertificateFile, FTlsKeyFile);
  FServer->SetTrustedProxies(FTrustedProxies);
  // The server's own answers too: refusals of what it could not read, overload.
  FServer->SetAnswerHeaders(SecurityHeaders());
  FWorkerPool = std::make_unique<TWorkerPool>(FWorkers);
  FExecutor = [pool = FWorkerPool.get()](TSerialQueue::TTask task) { pool->Post(std::move(task)); };
  uint16_t port = FServer->Listen(FBoundAddress, FPort);
  FSweeper = std::jthread([this](std::stop_token stop) { SweepEverySecond(stop); });
  return port;
}

void TIWServerController::WaitForStopSignal() {
  if (FServer) FServer->WaitForStopSignal();
}

void TIWServerController::Stop() {
  if (FSweeper.joinable()) {
    FSweeper.request_stop();
    FSweeper.join();
  }
  if (FServer) FServer->Stop();
  // The requests still queued run to their end (their answers go nowhere): dropped, they would
  // keep their sessions alive through the sessions' own queues.
  FWorkerPool.reset();
  FExecutor = RunInCallersThread;
  TSessions sessions;
  {
    std::lock_guard guard(FLock);
    sessions.swap(FSessions);
    FSignedIn.clear();
    FIdOfSerial.clear();
  }
  sessions.clear();
  FServer.reset();
}

void TIWServerController::Serve(THttpRequest request, THttpServer::TReply reply) {
  // Browsers ignore it over plain HTTP, where anyone on the path could have added it.
  String hsts = request.Secure ? FStrictTransportSecurity : String();
  reply = [reply = std::move(reply), gzip = AcceptsGzip(request), hsts](THttpResponse response) {
    AddSecurityHeaders(response);
    if (!hsts.empty()) response.SetHeader("Strict-Transport-Security", hsts);
    CompressAnswer(response, gzip);
    reply(std::move(response));
  };
  reply = LoggedReply(request, std::move(reply));
  if (!HostAllowed(request)) return reply(LoggedRefusal(400, "Host not allowed"));
  String path = request.Path();
  bool read = request.Method == "GET" || request.Method == "HEAD";
  if (!FHealthPath.empty() && path == FHealthPath) {
    if (!read) return reply(Refusal(405, "Method not allowed"));
    return AnswerHealth(std::move(reply));
  }
  THttpResponse file;
  if (TIWServerInternalFiles::Serve(path, file))
    return reply(read ? std::move(file) : Refusal(405, "Method not allowed"));
  if (path != "/") return reply(Refusal(404, "Not found"));
  bool event = request.Method == "POST";
  if (!read && !event) return reply(Refusal(405, "Method not allowed"));
  if (event && !PostedFromPageOrigin(request))
    return reply(LoggedRefusal(403, "Posted from another origin"));
  int status = 0;
  String routedUnder;
  auto app = SessionFor(request, !event, status, routedUnder);
  if (!app && status == 409) return reply(LoggedRefusal(status, "The session has expired"));
  if (!app) {
    THttpResponse refusal = LoggedRefusal(status, "Too many sessions");
    refusal.SetHeader("Retry-After", "60");  // an unused session expires within two minutes
    return reply(std::move(refusal));
  }
  RunInSession(std::move(app), std::move(routedUnder), std::move(request), std::move(reply));
}

bool TIWServerController::HostAllowed(const THttpRequest& request) const {
  bool everyAddress = FBoundAddress == "0.0.0.0" || FBoundAddress == "::";
  if (everyAddress && FAllowedHosts.empty()) return true;
  String host = request.Header("Host");
  if (host.empty()) return false;
  std::string_view name = HostName(host);
  bool loopback = FBoundAddress.starts_with("127.") || FBoundAddress == "::1";
  if (!everyAddress && (SameText(name, FBoundAddress) || (loopback && SameText(name, "localhost"))))
    return true;
  for (const String& allowed : FAllowedHosts)
    if (SameText(name, allowed)) return true;
  return false;
}

void TIWServerController::AnswerHealth(THttpServer::TReply reply) {
  FExecutor([check = FHealthCheck, reply = std::move(reply)] {
    bool healthy = false;
    try {
      healthy = check && check();
    } catch (const std::exception& e) {
      TIWLog::Warning(String("the health check failed: ") + e.what());
    } catch (...) {
      TIWLog::Warning("the health check failed with an unknown exception");
    }
    THttpResponse answer =
        healthy ? THttpResponse::Text(200, "ok\n") : THttpResponse::Text(503, "unavailable\n");
    answer.SetHeader("Cache-Control", "no-store");
    reply(std::move(answer));
  });
}

std::shared_ptr<TIWApplication> TIWServerController::SessionFor(const THttpRequest& request,
                                                                bool create, int& status,
                                                                String& routedUnder) {
  std::shared_ptr<TIWApplication> evicted;
  auto app = FindOrAddSession(request, create, status, routedUnder, evicted);
  // Freeing a session's forms takes its time, and the session lock when there is one: not on
  // the thread that reads connections.
  if (evicted) FExecutor([evicted = std::move(evicted)] {});
  return app;
}

std::shared_ptr<TIWApplication> TIWServerController::FindOrAddSession(
    const THttpRequest& request, bool create, int& status, String& routedUnder,
    std::shared_ptr<TIWApplication>& evicted) {
  String id = CookieSessionId(request);
  std::lock_guard guard(FLock);
  auto it = id.empty() ? FSessions.end() : FSessions.find(id);
  if (it != FSessions.end()) {
    it->second.LastUsed = TClock::now();
    if (request.Method == "POST" && !FUseStartsAtSignIn) it->second.InUse = true;
    routedUnder = it->first;
    return it->second.App;
  }
  if (!create) {
    status = 409;
    return nullptr;
  }
  if (!MakeRoomFor(request.ClientAddress, evicted)) {
    status = 503;
    return nullptr;
  }
  auto executor = [this](TSerialQueue::TTask task) { FExecutor(std::move(task)); };
  std::shared_ptr<TIWApplication> app(
      new TIWApplication(this, executor, static_cast<size_t>(FMaxQueued)),
      [lock = FSessionLock, sessionFreed = FSessionFreed](TIWApplication* freed) {
        {
          auto guard = LockIfAny(lock);
          TObjectFree()(freed);
        }
        sessionFreed->store(true);
      });
  TSession& session = FSessions[app->SessionId()];
  session.App = app;
  session.LastUsed = TClock::now();
  session.ClientAddress = request.ClientAddress;
  session.Shown.Serial = app->Serial();
  FIdOfSerial[app->Serial()] = app->SessionId();
  return app;
}

bool TIWServerController::MakeRoomFor(const String& address,
                                      std::shared_ptr<TIWApplication>& evicted) {
  int fromAddress = 0;
  auto oldestUnused = FSessions.end(), oldestUnusedOfAddress = FSessions.end();
  auto older = [](TSessions::iterator a, TSessions::iterator b) {
    return a->second.LastUsed < b->second.LastUsed;
  };
  for (auto it = FSessions.begin(); it != FSessions.end(); ++it) {
    bool sameAddress = it->second.ClientAddress == address;
    fromAddress += sameAddress;
    if (it->second.InUse || it->second.App->Queue().Busy()) continue;
    if (oldestUnused == FSessions.end() || older(it, oldestUnused)) oldestUnused = it;
    if (sameAddress &&
        (oldestUnusedOfAddress == FSessions.end() || older(it, oldestUnusedOfAddress)))
      oldestUnusedOfAddress = it;
  }
  auto victim = FSessions.end();
  if (fromAddress >= FMaxSessionsPerAddress)
    victim = oldestUnusedOfAddress;
  else if (static_cast<int>(FSessions.size()) >= FMaxSessions)
    victim = oldestUnused;
  else
    return true;
  if (victim == FSessions.end()) return false;
  Unlist(victim->second);
  evicted = std::move(victim->second.App);
  FSessions.erase(victim);
  return true;
}

void TIWServerController::RunInSession(std::shared_ptr<TIWApplication> app, String routedUnder,
                                       THttpRequest request, THttpServer::TReply reply) {
  TSerialQueue& queue = app->Queue();
  bool queued = queue.Post([this, app, routedUnder, request = std::move(request), reply]() mutable {
    // The id was replaced (a sign-in) while this request waited behind that one: it must not
    // run in the signed-in session, nor carry its new id back to whoever holds the old one.
    if (!routedUnder.empty() && routedUnder != app->SessionId())
      return reply(LoggedRefusal(409, "The session id has changed"));
    THttpResponse response;
    try {
      auto guard = LockIfAny(FSessionLock);
      TRequestHoldsSessionLock holds(FSessionLock);
      response = app->HandleRequest(request);
    } catch (const std::exception& e) {
      TIWLog::Error(String("a request failed in its session: ") + e.what());
      response = Refusal(500, "Internal server error");
    } catch (...) {
      TIWLog::Error("a request failed in its session with an unknown exception");
      response = Refusal(500, "Internal server error");
    }
    response.SetHeader("Cache-Control", "no-store");
    if (app->Terminated()) {
      Forget(*app);
      response.SetHeader("Set-Cookie", ExpiredCookie(request.Secure));
    } else {
      // Only the request that made the session or changed its id learns the id.
      if (routedUnder != app->SessionId())
        response.SetHeader("Set-Cookie", SessionCookie(app->SessionId(), request.Secure));
      for (String& cookie : app->TakeCookies()) response.Headers.emplace_back("Set-Cookie", cookie);
      std::lock_guard guard(FLock);
      auto it = FSessions.find(app->SessionId());
      if (it != FSessions.end()) {
        it->second.LastUsed = TClock::now();
        NoteAnswered(it->second);
      }
    }
    reply(std::move(response));
  });
  if (!queued) reply(LoggedRefusal(429, "Too many requests"));
}

void TIWServerController::RunOutsideSessionLock(const std::function<void()>& work) {
  std::recursive_mutex* lock = std::exchange(tRequestSessionLock, nullptr);
  if (!lock) return work();
  lock->unlock();
  struct TRelock {
    std::recursive_mutex* Lock;
    ~TRelock() {
      Lock->lock();
      tRequestSessionLock = Lock;
    }
  } relock{lock};
  work();
}

void TIWServerController::Forget(const TIWApplication& app) {
  std::lock_guard guard(FLock);
  auto it = FSessions.find(app.SessionId());
  if (it != FSessions.end() && it->second.App.get() == &app) {
    Unlist(it->second);
    FSessions.erase(it);
  }
}

void TIWServerController::NoteAnswered(TSession& session) {
  TIWSessionSummary& shown = session.Shown;
  const String& user = session.App->SignedInUser();
  shown.LastRequestAt = SystemMilliseconds();
  shown.ClientAddress = session.App->ClientAddress();
  // An ending session stays off the list until it answers signed out: the end was carried out.
  if (session.Ending && user.empty()) session.Ending = false;
  if (user == shown.UserName || session.Ending) return;
  if (!shown.UserName.empty()) FSignedIn.erase({shown.SignedInAt, shown.Serial});
  shown.UserName = user;
  shown.SignedInAt = user.empty() ? 0 : shown.LastRequestAt;
  if (!user.empty()) FSignedIn.insert({shown.SignedInAt, shown.Serial});
}

void TIWServerController::Unlist(const TSession& session) {
  FSignedIn.erase({session.Shown.SignedInAt, session.Shown.Serial});
  FIdOfSerial.erase(session.Shown.Serial);
}

std::vector<TIWSessionSummary> TIWServerController::SignedInSessions(const TIWSessionSummary* after,
                                                                     int count) const {
  std::vector<TIWSessionSummary> page;
  std::lock_guard guard(FLock);
  auto it = after ? FSignedIn.lower_bound({after->SignedInAt, after->Serial}) : FSignedIn.end();
  while (it != FSignedIn.begin() && static_cast<int>(page.size()) < count) {
    --it;
    auto id = FIdOfSerial.find(it->second);
    if (id == FIdOfSerial.end()) continue;
    auto session = FSessions.find(id->second);
    if (session != FSessions.end()) page.push_back(session->second.Shown);
  }
  return page;
}

bool TIWServerController::EndSession(int64_t serial, const String& reason) {
  std::shared_ptr<TIWApplication> app;
  {
    std::lock_guard guard(FLock);
    auto id = FIdOfSerial.find(serial);
    auto it = id == FIdOfSerial.end() ? FSessions.end() : FSessions.find(id->second);
    if (it == FSessions.end() || it->second.Shown.UserName.empty()) return false;
    app = it->second.App;
  }
  // Run as one of its requests: its lock held, as its own code.
  bool posted = app->Queue().Post([this, app, reason] {
    auto guard = LockIfAny(FSessionLock);
    app->RequestEnd(reason);
  });
  if (!posted) return false;
  std::lock_guard guard(FLock);
  auto id = FIdOfSerial.find(serial);
  auto it = id == FIdOfSerial.end() ? FSessions.end() : FSessions.find(id->second);
  if (it != FSessions.end()) {
    FSignedIn.erase({it->second.Shown.SignedInAt, serial});
    it->second.Shown.UserName.clear();
    it->second.Ending = true;
  }
  return true;
}

void TIWServerController::SessionIdChanged(const String& previous, const String& current) {
  std::lock_guard guard(FLock);
  auto node = FSessions.extract(previous);
  if (node.empty()) return;
  node.key() = current;
  node.mapped().InUse = true;
  FIdOfSerial[node.mapped().Shown.Serial] = current;
  FSessions.insert(std::move(node));
}

int TIWServerController::SessionCount() const {
  std::lock_guard guard(FLock);
  return static_cast<int>(FSessions.size());
}

std::shared_ptr<TIWApplication> TIWServerController::FindSession(std::string_view id) const {
  std::lock_guard guard(FLock);
  auto it = FSessions.find(id);
  return it == FSessions.end() ? nullptr : it->second.App;
}

void TIWServerController::ExpireIdleSessions(TClock::time_point now) {
  std::vector<std::shared_ptr<TIWApplication>> expired;
  {
    std::lock_guard guard(FLock);
    for (auto it = FSessions.begin(); it != FSessions.end();) {
      auto timeout =
          it->second.InUse ? FSessionTimeout : std::min(FSessionTimeout, FUnusedSessionTimeout);
      bool idle = now - it->second.LastUsed > timeout && !it->second.App->Queue().Busy();
      if (idle) {
        Unlist(it->second);
        expired.push_back(std::move(it->second.App));
        it = FSessions.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Freed outside the lock: forms' destructors may take their time.
}

// On a thread of its own: freeing a session's forms, and handing memory back, take their time,
// which no request should wait for.
void TIWServerController::SweepEverySecond(std::stop_token stop) {
  for (;;) {
    {
      std::unique_lock wait(FSweepWaitLock);
      FSweepWake.wait_for(wait, stop, std::chrono::seconds(1), [] { return false; });
    }
    if (stop.stop_requested()) return;
    ExpireIdleSessions(TClock::now());
    ReturnFreedMemory();
  }
}

// A session's memory is freed in the threads that served it; without a trim the allocator
// keeps it in their arenas, where sessions served by other threads cannot reuse it.
void TIWServerController::ReturnFreedMemory() {
#ifdef __GLIBC__
  if (FSessionFreed->exchange(false)) malloc_trim(0);
#endif
}

}  // namespace kav
