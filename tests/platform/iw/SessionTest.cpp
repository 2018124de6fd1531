// Sessions: the cookie, a new id at sign-in, the caps, expiry and one request at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/iw/SerialQueue.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// A request answered in-process (before Start, in the caller's thread) as if it came from
// `address`.
THttpRequest RequestFrom(const TIWServerController& server, const String& address,
                         const String& method, const String& cookie, const String& body = {}) {
  THttpRequest request;
  request.Method = method;
  request.Target = "/";
  request.Body = body;
  request.ClientAddress = address;
  request.Headers.emplace_back("Host", server.BoundAddress());
  if (!cookie.empty())
    request.Headers.emplace_back("Cookie",
                                 String(TIWServerController::kSessionCookie) + "=" + cookie);
  return request;
}

// A reply that writes the answer into `answer`, whenever it comes.
THttpServer::TReply Into(TRawResponse& answer) {
  return [&answer](THttpResponse response) {
    answer.Status = response.Status;
    answer.Head = "HTTP/1.1 " + IntToStr(response.Status);
    for (const auto& [name, value] : response.Headers) answer.Head += "\r\n" + name + ": " + value;
    answer.Body = response.Body;
  };
}

TRawResponse ServeFrom(TIWServerController& server, const String& address, const String& method,
                       const String& cookie, const String& body = {}) {
  TRawResponse answer;
  server.Serve(RequestFrom(server, address, method, cookie, body), Into(answer));
  return answer;
}

TIWEventRequest EventOf(const TRawResponse& page, const char* sender) {
  TIWEventRequest e;
  e.Form = StrToInt(AttributeValue(page.Body, "data-iw-form"));
  e.Seq = StrToInt(AttributeValue(page.Body, "data-iw-seq"));
  e.Token = AttributeValue(page.Body, "data-iw-token");
  e.Sender = sender;
  e.Event = "OnClick";
  return e;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    controller.SetPort(0);
  }
  TIWServerController controller;
};
}  // namespace

TEST_F(SessionTest, CookieIsHttpOnlyAndLaxWithA128BitId) {
  uint16_t port = controller.Start();
  TRawResponse page = HttpGet(port, "/");
  String cookie = page.Header("Set-Cookie");
  EXPECT_THAT(cookie, HasSubstr("; HttpOnly"));
  EXPECT_THAT(cookie, HasSubstr("; SameSite=Lax"));
  EXPECT_THAT(cookie, HasSubstr("; Path=/"));
  String id = SessionCookieOf(page);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), String::npos);
  // A known session is not given a cookie again; another browser gets another id.
  EXPECT_EQ(HttpGet(port, "/", id).Header("Set-Cookie"), "");
  EXPECT_NE(SessionCookieOf(HttpGet(port, "/")), id);
  EXPECT_EQ(controller.SessionCount(), 2);
}

// A handler's cookie goes out with its own answer, beside the session's (a sign-in sends both),
// and the browser's cookies are the next request's.
TEST_F(SessionTest, AHandlersCookieGoesWithItsAnswerAndIsReadFromTheNextRequest) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "https" : "http");
    TRawResponse page = ServeFrom(controller, "127.0.0.1", "GET", {});
    String id = SessionCookieOf(page);
    std::shared_ptr<TIWApplication> app = controller.FindSession(id);
    auto* form = As<TGreetForm>(app->ActiveForm());
    String seen;
    form->btSignIn->OnClick().Set([&](TObject*) {
      seen = WebApplication()->RequestCookie("Device");
      WebApplication()->SetCookie("Device", "a1.b-2_c", 60);
      WebApplication()->ChangeSessionId();
    });
    THttpRequest post =
        RequestFrom(controller, "127.0.0.1", "POST", {}, EventOf(page, "btSignIn").Encode());
    post.Secure = secure;
    post.Headers.emplace_back(
        "Cookie", String(TIWServerController::kSessionCookie) + "=" + id + "; Device=before");
    TRawResponse answer;
    controller.Serve(post, Into(answer));
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(seen, "before");
    EXPECT_THAT(answer.Head,
                HasSubstr("Set-Cookie: " + String(TIWServerController::kSessionCookie) + "="));
    EXPECT_THAT(answer.Head,
                HasSubstr(String("Set-Cookie: Device=a1.b-2_c; Path=/; Max-Age=60; HttpOnly") +
                          (secure ? "; Secure" : "") + "; SameSite=Strict\r\n"));
    // Only the answer of the request that set it carries it.
    TRawResponse next = ServeFrom(controller, "127.0.0.1", "GET", app->SessionId());
    EXPECT_THAT(next.Head, Not(HasSubstr("Device=")));
  }
}

TEST_F(SessionTest, ACookieThatIsNoTokenIsRefused) {
  TIWTestClient client(controller);
  client.Start();
  for (const char* bad : {"", "a b", "a;b", "a\r\nSet-Cookie: x=1", "a=b", "\xc3\xa9"})
    client.Perform([&] {
      EXPECT_THROW(WebApplication()->SetCookie("Device", bad, 60), EInvalidOperation) << bad;
      EXPECT_THROW(WebApplication()->SetCookie(bad, "v", 60), EInvalidOperation) << bad;
    });
}

TEST_F(SessionTest, EveryAnswerCarriesTheSecurityHeaders) {
  uint16_t port = controller.Start();
  const std::pair<String, String> headers[] = {
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "same-origin"},
  };
  const TRawResponse answers[] = {
      HttpGet(port, "/"),                                       // a page
      HttpGet(port, "/iw/client.js"),                           // an internal file
      HttpGet(port, "/nowhere"),                                // a refusal before any session
      HttpPost(port, "IW_Form=1", "0123"),                      // an expired session
      ParseResponse(RawExchange(port, "HELLO THERE\r\n\r\n")),  // not HTTP: the server's own
  };
  for (const TRawResponse& answer : answers) {
    SCOPED_TRACE(answer.Head);
    for (const auto& [name, value] : headers) EXPECT_EQ(answer.Header(name), value);
    String policy = answer.Header("Content-Security-Policy");
    for (const char* directive :
         {"script-src 'self';", "frame-ancestors 'none'", "object-src 'none'", "base-uri 'none'"})
      EXPECT_THAT(policy, HasSubstr(directive));
    EXPECT_THAT(policy, Not(HasSubstr("unsafe-eval")));
  }
}

// Without names set, a server answers to its own address (and localhost on loopback), so a
// name rebound to that address reaches nothing; bound to every address it cannot know its names.
TEST_F(SessionTest, WithoutAllowedHostsTheBoundAddressIsServed) {
  const struct {
    const char* Bound;
    const char* Host;
    int Status;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1:8080", 200},
      {"127.0.0.1", "LOCALHOST:8080", 200},
      {"127.0.0.1", "evil.example", 400},
      {"127.0.0.1", "127.0.0.2", 400},
      {"::1", "[::1]:80", 200},
      {"::1", "localhost", 200},
      {"10.1.2.3", "10.1.2.3", 200},
      {"10.1.2.3", "localhost", 400},
      {"0.0.0.0", "evil.example", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Bound) + " " + c.Host);
    controller.SetBoundAddress(c.Bound);
    THttpRequest request;
    request.Method = "GET";
    request.Target = "/";
    request.Headers.emplace_back("Host", c.Host);
    int status = 0;
    controller.Serve(request, [&status](THttpResponse response) { status = response.Status; });
    EXPECT_EQ(status, c.Status);
  }
}

TEST_F(SessionTest, OnlyAllowedHostsAreServed) {
  controller.SetAllowedHosts({"127.0.0.1", "app.example", "::1"});
  const struct {
    const char* Host;  // null: no Host header
    int Status;
  } cases[] = {
      {"127.0.0.1:8080", 200},
      {"APP.example", 200},
      {"app.example:443", 200},
      {"[::1]:80", 200},
      {"evil.example", 400},
      {"127.0.0.1.evil.example", 400},
      {"app.example.evil", 400},
      {"", 400},
      {nullptr, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Host ? c.Host : "none");
    THttpRequest request;
    request.Method = "GET";
    request.Target = "/";
    if (c.Host) request.Headers.emplace_back("Host", c.Host);
    int status = 0;
    controller.Serve(request, [&status](THttpResponse response) { status = response.Status; });
    EXPECT_EQ(status, c.Status);
  }
}

// A post names the page it came from in Origin, or without it in Referer; the page's origin is
// the request's scheme (https over TLS or as a trusted proxy says) and its Host.
TEST_F(SessionTest, AnEventPostedFromAnotherOriginIsRefusedBeforeItRuns) {
  controller.SetAllowedHosts({"app.example", "::1"});
  const struct {
    bool Secure;
    const char* Host;
    const char* Origin;   // null: not sent
    const char* Referer;  // null: not sent
    int Status;
  } cases[] = {
      {false, "app.example:8080", nullptr, nullptr, 200},  // not a browser: served
      {false, "app.example:8080", "http://app.example:8080", nullptr, 200},
      {false, "APP.example:8080", "http://app.EXAMPLE:8080", nullptr, 200},
      {false, "app.example", "http://app.example:80", nullptr, 200},
      {true, "app.example:443", "https://app.example", nullptr, 200},
      {true, "[::1]:443", "https://[::1]", nullptr, 200},
      {false, "app.example:8080", nullptr, "http://app.example:8080/?x=1", 200},
      {false, "app.example:8080", "http://evil.example", nullptr, 403},
      {false, "app.example:8080", "http://app.example:8081", nullptr, 403},
      {false, "app.example:8080", "http://app.example.evil:8080", nullptr, 403},
      {false, "app.example:8080", "https://app.example:8080", nullptr, 403},  // another scheme
      {true, "app.example", "http://app.example", nullptr, 403},
      {false, "app.example:8080", "null", nullptr, 403},
      {false, "app.example:8080", nullptr, "http://evil.example/app.example:8080", 403},
      {false, "app.example:8080", nullptr, "http://app.example:8080@evil.example/", 403},
      // Origin wins over Referer.
      {false, "app.example:8080", "http://evil.example", "http://app.example:8080/", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.Origin ? c.Origin : "-") + " " + (c.Referer ? c.Referer : "-"));
    Counters() = {};
    TRawResponse page = ServeFrom(controller, "127.0.0.1", "GET", {});
    THttpRequest post;
    post.Method = "POST";
    post.Target = "/";
    post.Secure = c.Secure;
    post.Body = EventOf(page, "btGreet").Encode();
    post.Headers = {
        {"Host", c.Host},
        {"Cookie", String(TIWServerController::kSessionCookie) + "=" + SessionCookieOf(page)}};
    if (c.Origin) post.Headers.emplace_back("Origin", c.Origin);
    if (c.Referer) post.Headers.emplace_back("Referer", c.Referer);
    int status = 0;
    controller.Serve(post, [&status](THttpResponse response) { status = response.Status; });
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(Counters().Clicks, c.Status == 200 ? 1 : 0);
  }
}

TEST_F(SessionTest, ChangeSessionIdRetiresTheOldIdAndToken) {
  uint16_t port = controller.Start();
  TRawResponse page = HttpGet(port, "/");
  String oldId = SessionCookieOf(page);
  TRawResponse signedIn = HttpPost(port, EventOf(page, "btSignIn").Encode(), oldId);
  ASSERT_EQ(signedIn.Status, 200);
  String newId = SessionCookieOf(signedIn);
  EXPECT_EQ(newId.size(), 32u);
  EXPECT_NE(newId, oldId);
  EXPECT_EQ(controller.FindSession(oldId), nullptr);
  EXPECT_EQ(HttpPost(port, EventOf(page, "btGreet").Encode(), oldId).Status, 409);
  // The fresh page carries a fresh token: the old one is refused under the new id.
  TRawResponse fresh = HttpGet(port, "/", newId);
  TIWEventRequest stale = EventOf(fresh, "btGreet");
  stale.Token = AttributeValue(page.Body, "data-iw-token");
  EXPECT_EQ(HttpPost(port, stale.Encode(), newId).Status, 403);
  EXPECT_EQ(HttpPost(port, EventOf(fresh, "btGreet").Encode(), newId).Status, 200);
  EXPECT_EQ(Counters().Clicks, 2);
}

TEST_F(SessionTest, ASignInThatKeepsItsFormAnswersWithTheNewTokenAndTheNextClickRuns) {
  uint16_t port = controller.Start();
  TRawResponse page = HttpGet(port, "/");
  String oldToken = AttributeValue(page.Body, "data-iw-token");
  TRawResponse signedIn = HttpPost(port, EventOf(page, "btSignIn").Encode(), SessionCookieOf(page));
  ASSERT_EQ(signedIn.Status, 200);
  // The answer is the whole page, as JSON with its markup escaped.
  String answer = signedIn.Body;
  for (size_t at; (at = answer.find("\\\"")) != String::npos;) answer.replace(at, 2, "\"");
  String newToken = AttributeValue(answer, "data-iw-token");
  ASSERT_FALSE(newToken.empty()) << signedIn.Body;
  EXPECT_NE(newToken, oldToken);
  TIWEventRequest next = EventOf(page, "btGreet");
  next.Token = newToken;
  next.Seq = StrToInt(AttributeValue(answer, "data-iw-seq"));
  EXPECT_EQ(HttpPost(port, next.Encode(), SessionCookieOf(signedIn)).Status, 200);
}

// Makes the sign-in button of session `id` run `first` before the id changes, as the password
// check of a real sign-in takes its time.
void SlowSignIn(TIWServerController& controller, const String& id, std::function<void()> first) {
  auto* form = dynamic_cast<TGreetForm*>(controller.FindSession(id)->ActiveForm());
  ASSERT_NE(form, nullptr);
  form->btSignIn->OnClick().Set([first](TObject*) {
    first();
    WebApplication()->ChangeSessionId();
  });
}

// A page load routed under the old id while the sign-in runs waits behind it; it must never
// come back with the new, signed-in id (whoever fixed or learnt the old id would take over).
TEST_F(SessionTest, ARequestQueuedUnderTheOldIdDuringASignInIsRefusedWithoutTheNewId) {
  TRawResponse page = ServeFrom(controller, "10.0.0.1", "GET", "");
  String oldId = SessionCookieOf(page);
  TRawResponse waiting;
  SlowSignIn(controller, oldId, [&] {
    controller.Serve(RequestFrom(controller, "10.0.0.1", "GET", oldId), Into(waiting));
  });
  TRawResponse signedIn =
      ServeFrom(controller, "10.0.0.1", "POST", oldId, EventOf(page, "btSignIn").Encode());
  String newId = SessionCookieOf(signedIn);
  EXPECT_NE(newId, oldId);
  EXPECT_EQ(waiting.Status, 409);
  EXPECT_EQ(waiting.Header("Set-Cookie"), "");
}

// Over HTTP, page loads with the old id sent at several moments after the sign-in started: each
// is refused or starts a fresh session, and only the sign-in's own answer has the new id.
TEST_F(SessionTest, PageLoadsRacingASignInNeverReceiveTheNewId) {
  uint16_t port = controller.Start();
  for (int delayMs : {0, 2, 5, 10, 20, 35, 50}) {
    SCOPED_TRACE(delayMs);
    TRawResponse page = HttpGet(port, "/");
    String oldId = SessionCookieOf(page);
    std::promise<void> started;
    SlowSignIn(controller, oldId, [&] {
      started.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    });
    TRawResponse signedIn;
    std::thread signIn(
        [&] { signedIn = HttpPost(port, EventOf(page, "btSignIn").Encode(), oldId); });
    started.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    TRawResponse racing = HttpGet(port, "/", oldId);
    signIn.join();
    String newId = SessionCookieOf(signedIn);
    ASSERT_EQ(signedIn.Status, 200);
    ASSERT_NE(newId, oldId);
    EXPECT_NE(SessionCookieOf(racing), newId);
    EXPECT_TRUE(racing.Status == 409 || (racing.Status == 200 && !SessionCookieOf(racing).empty()))
        << racing.Head;
  }
}

// A session is in use once it has posted an event; until then it gives way to a new one at a
// cap, the oldest first, and a session in use never does.
TEST_F(SessionTest, UnusedSessionsGiveWayAtTheCapsAndSessionsInUseStay) {
  const struct {
    const char* Case;
    int MaxSessions, MaxPerAddress;
    const char* OtherAddress;  // where the sessions that fill the cap do not come from
  } cases[] = {
      {"the server-wide cap", 3, 100, "10.0.0.9"},
      {"the cap of one address", 100, 3, "10.0.0.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TIWServerController server;
    server.SetMaxSessions(c.MaxSessions);
    server.SetMaxSessionsPerAddress(c.MaxPerAddress);
    auto serve = [&](const String& method, const String& cookie, const String& body = {}) {
      return ServeFrom(server, "10.0.0.1", method, cookie, body);
    };
    TRawResponse inUse = serve("GET", "");
    String inUseId = SessionCookieOf(inUse);
    EXPECT_EQ(serve("POST", inUseId, EventOf(inUse, "btGreet").Encode()).Status, 200);
    String oldest = SessionCookieOf(serve("GET", ""));
    TRawResponse younger = serve("GET", "");
    EXPECT_EQ(server.FindSession(inUseId)->ClientAddress(), "10.0.0.1");
    // Full: the oldest unused session gives way.
    String newest = SessionCookieOf(serve("GET", ""));
    EXPECT_EQ(server.FindSession(oldest), nullptr);
    EXPECT_NE(server.FindSession(inUseId), nullptr);
    EXPECT_NE(server.FindSession(newest), nullptr);
    // Full of sessions in use: a new one is refused; the others go on.
    String youngerId = SessionCookieOf(younger);
    EXPECT_EQ(serve("POST", youngerId, EventOf(younger, "btGreet").Encode()).Status, 200);
    EXPECT_EQ(serve("POST", newest, "").Status, 400);  // a bad event still marks it used
    TRawResponse refused = serve("GET", "");
    EXPECT_EQ(refused.Status, 503);
    EXPECT_NE(refused.Header("Retry-After"), "");
    EXPECT_EQ(serve("GET", inUseId).Status, 200);
    EXPECT_EQ(ServeFrom(server, c.OtherAddress, "GET", "").Status,
              c.MaxPerAddress == 3 ? 200 : 503);
  }
}

// One address floods the server with page loads and holds idle connections; a signed-in user
// and a new visitor from elsewhere are still served.
TEST_F(SessionTest, AFloodFromOneAddressShutsOutNoOneElse) {
  uint16_t port = controller.Start();
  TRawResponse page = HttpGet(port, "/");
  String signedIn =
      SessionCookieOf(HttpPost(port, EventOf(page, "btSignIn").Encode(), SessionCookieOf(page)));
  ASSERT_FALSE(signedIn.empty());
  const String get = "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  std::vector<std::thread> flood;
  for (int t = 0; t < 8; ++t)
    flood.emplace_back([&] {
      for (int i = 0; i < 10000 / 8; ++i) RawExchange(port, get, "127.0.0.2");
    });
  for (auto& t : flood) t.join();
  std::vector<int> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(ConnectFrom("127.0.0.2", port));
  EXPECT_LE(controller.SessionCount(), controller.MaxSessionsPerAddress() + 1);
  // A generous bound on being served at all, not a measure of speed.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(HttpGet(port, "/", signedIn).Status, 200);
  TRawResponse visitor = HttpGet(port, "/");
  EXPECT_EQ(visitor.Status, 200);
  EXPECT_FALSE(SessionCookieOf(visitor).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  for (int fd : idle) close(fd);
}

// Behind an office's NAT, sessions that only tried to sign in must not hold the address's
// cap: with use starting at sign-in they expire and give way like unused ones.
TEST_F(SessionTest, SessionsThatOnlyPostedCountAsUnusedWhenUseStartsAtSignIn) {
  for (bool startsAtSignIn : {false, true}) {
    SCOPED_TRACE(startsAtSignIn ? "use starts at sign-in" : "every post is use");
    TIWServerController server;
    server.SetUseStartsAtSignIn(startsAtSignIn);
    server.SetMaxSessionsPerAddress(3);
    server.SetSessionTimeout(std::chrono::seconds(600));
    server.SetUnusedSessionTimeout(std::chrono::seconds(120));
    auto serve = [&](const String& cookie, const String& body = {}) {
      return ServeFrom(server, "10.0.0.1", body.empty() ? "GET" : "POST", cookie, body);
    };
    auto postedOnly = [&] {
      TRawResponse page = serve("");
      serve(SessionCookieOf(page), EventOf(page, "btGreet").Encode());
      return SessionCookieOf(page);
    };
    TRawResponse page = serve("");
    String signedIn =
        SessionCookieOf(serve(SessionCookieOf(page), EventOf(page, "btSignIn").Encode()));
    ASSERT_NE(server.FindSession(signedIn), nullptr);
    String first = postedOnly(), second = postedOnly();
    // The address is at its cap.
    EXPECT_EQ(serve("").Status, startsAtSignIn ? 200 : 503);
    EXPECT_EQ(server.FindSession(first) == nullptr, startsAtSignIn);
    server.ExpireIdleSessions(TIWServerController::TClock::now() + std::chrono::seconds(121));
    EXPECT_EQ(server.FindSession(second) == nullptr, startsAtSignIn);
    EXPECT_NE(server.FindSession(signedIn), nullptr);
  }
}

TEST_F(SessionTest, UnusedSessionsExpireFirst) {
  controller.SetSessionTimeout(std::chrono::seconds(600));
  controller.SetUnusedSessionTimeout(std::chrono::seconds(60));
  TRawResponse page = ServeFrom(controller, "10.0.0.1", "GET", "");
  String used = SessionCookieOf(page);
  ServeFrom(controller, "10.0.0.1", "POST", used, EventOf(page, "btGreet").Encode());
  String unused = SessionCookieOf(ServeFrom(controller, "10.0.0.1", "GET", ""));
  auto now = TIWServerController::TClock::now();
  controller.ExpireIdleSessions(now + std::chrono::seconds(61));
  EXPECT_EQ(controller.FindSession(unused), nullptr);
  EXPECT_NE(controller.FindSession(used), nullptr);
  controller.ExpireIdleSessions(now + std::chrono::seconds(601));
  EXPECT_EQ(controller.SessionCount(), 0);
}

TEST_F(SessionTest, IdleSessionsExpireAndFreeTheirForms) {
  controller.SetSessionTimeout(std::chrono::seconds(60));
  TIWTestClient client(controller);
  client.Start();
  client.Click("btOpen");
  EXPECT_EQ(client.Application().FormCount(), 2);
  auto now = TIWServerController::TClock::now();
  controller.ExpireIdleSessions(now + std::chrono::seconds(30));
  EXPECT_EQ(controller.SessionCount(), 1);
  controller.ExpireIdleSessions(now + std::chrono::seconds(61));
  EXPECT_EQ(controller.SessionCount(), 0);
  // The browser that comes back starts again; its events meanwhile are refused as stale.
  EXPECT_EQ(client.Click("btBack"), 409);
  EXPECT_EQ(client.Start(), 200);
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TGreetForm");
}

// Once started, the server sweeps idle sessions on its own; no request has to come for it.
TEST_F(SessionTest, AStartedServerFreesIdleSessionsWithoutARequest) {
  controller.SetSessionTimeout(std::chrono::seconds(1));
  uint16_t port = controller.Start();
  ASSERT_EQ(HttpGet(port, "/").Status, 200);
  EXPECT_EQ(controller.SessionCount(), 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (controller.SessionCount() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(controller.SessionCount(), 0);
}

// The poster (a thread that reads connections) never runs a task itself, not even on an idle
// queue; each task reaches the executor once the one before it has ended.
TEST(SerialQueue, HandsEachTaskToTheExecutorInTurnAndRefusesBeyondItsCapacity) {
  std::vector<TSerialQueue::TTask> pool;  // an executor that runs only when told
  TSerialQueue queue([&](TSerialQueue::TTask t) { pool.push_back(std::move(t)); }, 2);
  auto runNext = [&] {
    ASSERT_EQ(pool.size(), 1u);
    auto next = std::move(pool.back());
    pool.pop_back();
    next();
  };
  std::vector<int> ran;
  std::vector<bool> accepted;
  EXPECT_TRUE(queue.Post([&] {
    ran.push_back(1);
    accepted.push_back(queue.Post([&] { ran.push_back(2); }));
    accepted.push_back(queue.Post([&] { ran.push_back(3); }));  // one running, one waiting
  }));
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(queue.Busy());
  runNext();
  EXPECT_EQ(ran, (std::vector<int>{1}));  // the second waits for the first, never nested in it
  EXPECT_EQ(accepted, (std::vector<bool>{true, false}));
  runNext();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(pool.empty());
  EXPECT_TRUE(queue.Post([&] { ran.push_back(4); }));
  EXPECT_TRUE(queue.Busy());
  runNext();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(pool.empty());
}

TEST(SerialQueue, ATaskThatThrowsLeavesTheQueueToTheNext) {
  std::vector<TSerialQueue::TTask> pool;
  TSerialQueue queue([&](TSerialQueue::TTask t) { pool.push_back(std::move(t)); }, 2);
  std::vector<int> ran;
  auto failing = [&] {
    queue.Post([&] { ran.push_back(2); });
    throw std::runtime_error("failed");
  };
  EXPECT_TRUE(queue.Post(failing));
  ASSERT_EQ(pool.size(), 1u);
  auto first = std::move(pool.back());
  pool.pop_back();
  EXPECT_THROW(first(), std::runtime_error);
  ASSERT_EQ(pool.size(), 1u);  // the waiting one is handed on
  pool.back()();
  EXPECT_EQ(ran, (std::vector<int>{2}));
  EXPECT_FALSE(queue.Busy());
}

// Holds every request that enters it until opened (10 s at most).
class TRequestGate {
 public:
  void Enter() {
    std::unique_lock lock(FLock);
    ++FInside;
    FChanged.notify_all();
    FChanged.wait_for(lock, std::chrono::seconds(10), [this] { return FOpen; });
    --FInside;
  }
  // Whether `count` requests were inside at once within a few seconds.
  bool WaitForInside(int count) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return FInside >= count; });
  }
  void Open() {
    std::lock_guard lock(FLock);
    FOpen = true;
    FChanged.notify_all();
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FInside = 0;
  bool FOpen = false;
};

// Every worker held by a slow request of its own session, while the only thread that reads
// connections still reads and answers another.
TEST_F(SessionTest, SlowRequestsOfDifferentSessionsRunSideBySideAndLeaveConnectionsServed) {
  const int workers = 3;
  controller.SetWorkers(workers);
  controller.HttpLimits().Threads = 1;
  uint16_t port = controller.Start();
  TRequestGate gate;
  TOwned<TComponent> hooks(new TComponent(nullptr));
  std::vector<String> ids;
  for (int i = 0; i < workers; ++i) {
    ids.push_back(SessionCookieOf(HttpGet(port, "/")));
    controller.FindSession(ids.back())->AddSessionHook(hooks.get(), [&gate](TIWApplication&) {
      gate.Enter();
      return TIWSessionVerdict::GoOn();
    });
  }
  std::vector<std::future<TRawResponse>> slow;
  for (const String& id : ids)
    slow.push_back(std::async(std::launch::async, [port, id] { return HttpGet(port, "/", id); }));
  EXPECT_TRUE(gate.WaitForInside(workers));
  EXPECT_EQ(HttpGet(port, "/no-such-file").Status, 404);
  gate.Open();
  for (auto& answer : slow) EXPECT_EQ(answer.get().Status, 200);
}

TEST_F(SessionTest, OneSessionsRequestsNeverOverlapOnTheWorkers) {
  controller.SetWorkers(4);
  uint16_t port = controller.Start();
  String id = SessionCookieOf(HttpGet(port, "/"));
  std::mutex lock;
  int inside = 0, mostInside = 0;
  TOwned<TComponent> hooks(new TComponent(nullptr));
  controller.FindSession(id)->AddSessionHook(hooks.get(), [&](TIWApplication&) {
    {
      std::lock_guard guard(lock);
      mostInside = std::max(mostInside, ++inside);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // room for another to overlap
    std::lock_guard guard(lock);
    --inside;
    return TIWSessionVerdict::GoOn();
  });
  std::vector<std::future<TRawResponse>> answers;
  for (int i = 0; i < 8; ++i)
    answers.push_back(
        std::async(std::launch::async, [port, id] { return HttpGet(port, "/", id); }));
  for (auto& answer : answers) EXPECT_EQ(answer.get().Status, 200);
  EXPECT_EQ(mostInside, 1);
}

// A request holds the session lock while it runs, except for a step it runs outside it, and
// holds it again afterwards.
TEST_F(SessionTest, ARequestLeavesTheSessionLockOnlyForAStepRunOutsideIt) {
  static std::recursive_mutex sessionLock;  // outlives the sessions, freed with the fixture
  controller.SetSessionLock(&sessionLock);
  auto freeForOthers = [&] {
    return std::async(std::launch::async,
                      [&] {
                        bool taken = sessionLock.try_lock();
                        if (taken) sessionLock.unlock();
                        return taken;
                      })
        .get();
  };
  String id = SessionCookieOf(ServeFrom(controller, "10.0.0.1", "GET", ""));
  std::vector<bool> seen;
  TOwned<TComponent> hooks(new TComponent(nullptr));
  controller.FindSession(id)->AddSessionHook(hooks.get(), [&](TIWApplication&) {
    seen.push_back(freeForOthers());
    TIWServerController::RunOutsideSessionLock([&] { seen.push_back(freeForOthers()); });
    seen.push_back(freeForOthers());
    return TIWSessionVerdict::GoOn();
  });
  EXPECT_EQ(ServeFrom(controller, "10.0.0.1", "GET", id).Status, 200);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  // Outside a request there is nothing to leave: the step just runs.
  bool ran = false;
  TIWServerController::RunOutsideSessionLock([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(SessionTest, AFullSessionQueueAnswers429) {
  controller.SetMaxQueuedRequests(1);
  TIWTestClient client(controller);
  client.Start();
  // Occupy the session's only slot from inside a request, then ask for another.
  int status = 0;
  client.Perform([&] {
    THttpRequest again;
    again.Method = "GET";
    again.Target = "/";
    again.Headers.emplace_back("Host", "localhost");
    again.Headers.emplace_back("Cookie", String(TIWServerController::kSessionCookie) + "=" +
                                             WebApplication()->SessionId());
    controller.Serve(again, [&](THttpResponse r) { status = r.Status; });
  });
  EXPECT_EQ(status, 429);
}

}  // namespace kav

namespace kav {

// A posted password is used, then wiped from the request's body once the event is answered, and
// from the password prompt that held it once it gets another text.
TEST_F(SessionTest, APostedPasswordIsWipedFromTheBodyAndFromTheEditAfterUse) {
  TRawResponse page = ServeFrom(controller, "10.0.0.1", "GET", "");
  String id = SessionCookieOf(page);
  std::shared_ptr<TIWApplication> app = controller.FindSession(id);
  auto* form = dynamic_cast<TGreetForm*>(app->ActiveForm());
  ASSERT_NE(form, nullptr);
  const String secret = "correct horse battery staple";
  TIWEventRequest event = EventOf(page, "btGreet");
  event.Values = {{"edSecret", secret}};
  THttpRequest request = RequestFrom(controller, "10.0.0.1", "POST", id, event.Encode());
  const char* body = request.Body.data();  // its storage stays with it, wiped or not
  const size_t bodySize = request.Body.size();
  THttpResponse answer;
  ASSERT_TRUE(app->Queue().Post([&] { answer = app->HandleRequest(request); }));
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(form->edSecret->Text(), secret);
  EXPECT_EQ(request.Body, "");
  EXPECT_EQ(std::count(body, body + bodySize, '\0'), static_cast<std::ptrdiff_t>(bodySize));

  const char* held = form->edSecret->Text().data();
  form->edSecret->SetText("x");
  ASSERT_EQ(form->edSecret->Text().data(), held);  // the same storage, shorter
  EXPECT_EQ(String(held + 2, secret.size() - 2), String(secret.size() - 2, '\0'));
}

}  // namespace kav
