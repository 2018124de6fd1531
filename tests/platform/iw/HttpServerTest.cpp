// The HTTP server's limits, its stop, TLS and proxies, with bytes a browser would not send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <kav/platform/iw/HttpServer.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/Resources.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
THttpLimits SmallLimits() {
  THttpLimits limits;
  limits.HeaderLimit = 1024;
  limits.BodyLimit = 64;
  limits.Threads = 2;
  return limits;
}

// Answers every request with its target in a header of the handler's choosing.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<THttpServer>(SmallLimits(), [](THttpRequest r, auto reply) {
      THttpResponse answer = THttpResponse::Text(200, "ok:" + r.Body);
      answer.SetHeader("X-Target", UrlDecode(r.Target));
      answer.SetHeader("X-Client", r.ClientAddress);
      reply(std::move(answer));
    });
    // X-Client is the handler's own, which it keeps.
    server->SetAnswerHeaders({{"X-Standard", "on every answer"}, {"X-Client", "standard"}});
    port = server->Listen("127.0.0.1", 0);
  }
  std::unique_ptr<THttpServer> server;
  uint16_t port = 0;
};
}  // namespace

TEST_F(HttpServerTest, ParseErrorsAreAnsweredAndTheConnectionClosed) {
  const struct {
    const char* What;
    String Bytes;
    int Status;
  } cases[] = {
      {"header too large", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + String(2000, 'a') + "\r\n\r\n",
       431},
      {"body too large",
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n" + String(100, 'b'), 413},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"bad content length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: zz\r\n\r\n", 400},
      // A trailer field past the field size the parser can hold once ended the process.
      {"huge trailer field",
       "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: " +
           String(70000, 't') + "\r\n\r\n",
       431},
      {"trailers past the header limit",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nb\r\n0\r\n" +
           [] {
             String t;
             for (int i = 0; i < 40; ++i) t += "X-" + IntToStr(i) + ": " + String(40, 'v') + "\r\n";
             return t;
           }() +
           "\r\n",
       431},
      {"chunk line past the header limit",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;" + String(3000, 'e') +
           "\r\nb\r\n0\r\n\r\n",
       431},
      {"last coding not chunked",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nGET / HTTP/1.1\r\n\r\n", 400},
      {"coding we do not implement",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TRawResponse r = ParseResponse(RawExchange(port, c.Bytes));
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Header("Connection"), "close");
    EXPECT_EQ(r.Header("X-Standard"), "on every answer");
  }
}

// A proxy in front could pick the site by one Host (or by the target's authority) and the
// server by another.
TEST_F(HttpServerTest, AnAmbiguousHostIsRefused) {
  const struct {
    const char* Case;
    const char* Target;
    const char* Hosts;
    int Status;
  } cases[] = {
      {"one Host", "/", "Host: a.example\r\n", 200},
      {"two Hosts", "/", "Host: a.example\r\nHost: b.example\r\n", 400},
      {"the same Host twice", "/", "Host: a.example\r\nHost: a.example\r\n", 400},
      {"an absolute target naming the Host", "http://A.example:8080/x", "Host: a.example:8080\r\n",
       200},
      {"an absolute target naming another", "http://b.example/x", "Host: a.example\r\n", 400},
      {"an absolute target with another port", "https://a.example:444/", "Host: a.example\r\n",
       400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TRawResponse r = ParseResponse(RawExchange(
        port, String("GET ") + c.Target + " HTTP/1.1\r\n" + c.Hosts + "Connection: close\r\n\r\n"));
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Header("X-Standard"), "on every answer");
  }
}

TEST_F(HttpServerTest, KeepsTheConnectionForWellFormedRequests) {
  String two =
      "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  String raw = RawExchange(port, two);
  EXPECT_THAT(raw, HasSubstr("X-Target: /a"));
  EXPECT_THAT(raw, HasSubstr("X-Target: /b"));
}

TEST_F(HttpServerTest, ChunkedBodiesAndSmallTrailersAreRead) {
  TRawResponse r = ParseResponse(RawExchange(
      port,
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "3\r\nabc\r\n2\r\nde\r\n0\r\nX-Sum: 5\r\n\r\n"));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "ok:abcde");
}

TEST_F(HttpServerTest, LineBreaksNeverReachAHeader) {
  TRawResponse r = HttpGet(port, "/x%0D%0ASet-Cookie:%20evil=1%0A%0D");
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Header("X-Target"), "/xSet-Cookie: evil=1");
  EXPECT_EQ(r.Header("Set-Cookie"), "");
}

TEST_F(HttpServerTest, RequestsCarryThePeerAddress) {
  for (const char* client : {"127.0.0.1", "127.0.0.7"}) {
    TRawResponse r = ParseResponse(
        RawExchange(port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", client));
    EXPECT_EQ(r.Header("X-Client"), client);
  }
}

TEST_F(HttpServerTest, HeadAnswersWithoutBody) {
  TRawResponse r =
      ParseResponse(RawExchange(port, "HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Header("Content-Length"), "3");
  EXPECT_EQ(r.Body, "");
}

// The reading without a socket is the connection's: however the bytes are split, the same
// requests come out, up to the one that closes the connection or the refusal.
TEST(HttpReading, IsTheSameForAnySplitOfTheBytes) {
  const String pipelined =
      "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n0\r\nX-Sum: 3\r\n\r\n"
      "GET /b HTTP/1.1\r\nConnection: close\r\n\r\nGET /never HTTP/1.1\r\n\r\n";
  const String refused = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nX-Big: " + String(2000, 'a') +
                         "\r\n\r\nGET /never HTTP/1.1\r\n\r\n";
  for (size_t pieceSize : {size_t(1), size_t(7), size_t(16384)}) {
    SCOPED_TRACE(pieceSize);
    THttpReading reading = ReadHttpRequests(pipelined, SmallLimits(), pieceSize);
    ASSERT_EQ(reading.Requests.size(), 2u);
    EXPECT_EQ(reading.Requests[0].Body, "abc");
    EXPECT_EQ(reading.Requests[1].Target, "/b");
    EXPECT_EQ(reading.Refusal, 0);
    reading = ReadHttpRequests(refused, SmallLimits(), pieceSize);
    ASSERT_EQ(reading.Requests.size(), 1u);
    EXPECT_EQ(reading.Refusal, 431);
  }
}

namespace {
// Whether the server closes a connection that sends `start`, then `trickle` every 200 ms,
// within eight seconds.
bool ServerCuts(uint16_t port, const String& start, const String& trickle) {
  int fd = ConnectFrom("127.0.0.1", port);
  send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  bool cut = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
       !cut && std::chrono::steady_clock::now() < until;) {
    pollfd p{fd, POLLIN, 0};
    char c;
    if (poll(&p, 1, 200) > 0) cut = recv(fd, &c, 1, 0) <= 0;
    if (!trickle.empty()) send(fd, trickle.data(), trickle.size(), MSG_NOSIGNAL);
  }
  close(fd);
  return cut;
}
}  // namespace

// The headers have a short deadline of their own, counted from the request's first byte however
// slowly the rest comes; a body has the idle timeout.
TEST(HttpServer, SlowRequestsAreCutAtTheirDeadline) {
  const struct {
    const char* Case;
    int HeaderSeconds, IdleSeconds;
    String Start, Trickle;
  } cases[] = {
      {"half a header", 1, 30, "GET / HTTP/1.1\r\nHost: x\r\n", ""},
      {"a header sent a line at a time", 1, 30, "GET / HTTP/1.1\r\n", "X-Slow: 1\r\n"},
      {"half a body", 30, 1, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nabc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    THttpLimits limits = SmallLimits();
    limits.HeaderTimeout = std::chrono::seconds(c.HeaderSeconds);
    limits.IdleTimeout = std::chrono::seconds(c.IdleSeconds);
    THttpServer server(limits, [](THttpRequest, auto reply) { reply(THttpResponse()); });
    EXPECT_TRUE(ServerCuts(server.Listen("127.0.0.1", 0), c.Start, c.Trickle));
  }
}

namespace {
// A handler that keeps its answers to "/hold" until Release, so that their connections have a
// request under way, and answers anything else at once with "ok".
class THeldAnswers {
 public:
  THttpServer::THandler Handler() {
    return [this](THttpRequest r, THttpServer::TReply reply) {
      if (r.Target != "/hold") return reply(THttpResponse::Text(200, "ok"));
      std::lock_guard guard(FLock);
      FHeld.push_back(std::move(reply));
      FChanged.notify_all();
    };
  }
  // Whether `count` answers are held within ten seconds.
  bool WaitFor(size_t count) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FHeld.size() >= count; });
  }
  void Release() {
    std::vector<THttpServer::TReply> held;
    {
      std::lock_guard guard(FLock);
      held.swap(FHeld);
    }
    for (auto& reply : held) reply(THttpResponse::Text(200, "released"));
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<THttpServer::TReply> FHeld;
};

const String kGet = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
const String kHold = "GET /hold HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

int SendFrom(const char* source, uint16_t port, const String& bytes) {
  int fd = ConnectFrom(source, port);
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

// Whether the server has closed `fd` within `ms`.
bool ClosedWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return poll(&p, 1, ms) > 0 && recv(fd, &c, 1, MSG_PEEK) <= 0;
}

// Sends `bytes` from `source`, reads the answer up to the server's close, then sends more, as
// a client still sending a body would. `reset` tells whether that met a reset: the server had
// let go without reading, and a reset can destroy an answer the client has not read yet.
TRawResponse ExchangeAndSendOn(uint16_t port, const String& bytes, const char* source,
                               bool& reset) {
  int fd = SendFrom(source, port, bytes);
  String raw;
  char buf[4096];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 10000) > 0;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  send(fd, "more", 4, MSG_NOSIGNAL);
  pollfd errorOnly{fd, 0, 0};  // a reset shows as an error and a hang-up
  reset = poll(&errorOnly, 1, 300) > 0;
  close(fd);
  return ParseResponse(raw);
}

void ExpectBusyAnswer(const TRawResponse& r) {
  EXPECT_EQ(r.Status, 503);
  String retryAfter = r.Header("Retry-After");
  EXPECT_TRUE(!retryAfter.empty() && retryAfter.find_first_not_of("0123456789") == String::npos)
      << retryAfter;
  EXPECT_EQ(r.Header("Connection"), "close");
  EXPECT_THAT(r.Body, HasSubstr("try again"));
}
}  // namespace

// Connections that only wait for a request give way to a newcomer over a cap: the one idle
// longest, of the newcomer's own address when that address is at its cap.
TEST(HttpServer, ANewcomerOverACapTakesThePlaceOfTheOldestIdleConnection) {
  const struct {
    const char* Case;
    int ServerCap, AddressCap;
    std::vector<const char*> Idle;  // oldest first
    const char* Newcomer;
    size_t GivesWay;
  } cases[] = {
      {"the server's cap", 2, 32, {"127.0.0.2", "127.0.0.3"}, "127.0.0.4", 0},
      {"an address's cap", 32, 2, {"127.0.0.2", "127.0.0.2"}, "127.0.0.2", 0},
      {"both caps: the address's own",
       3,
       2,
       {"127.0.0.3", "127.0.0.2", "127.0.0.2"},
       "127.0.0.2",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    THttpLimits limits = SmallLimits();
    limits.MaxConnections = c.ServerCap;
    limits.MaxConnectionsPerAddress = c.AddressCap;
    THeldAnswers answers;
    THttpServer server(limits, answers.Handler());
    uint16_t port = server.Listen("127.0.0.1", 0);
    std::vector<int> idle;
    for (const char* source : c.Idle) idle.push_back(ConnectFrom(source, port));
    EXPECT_EQ(ParseResponse(RawExchange(port, kGet, c.Newcomer)).Body, "ok");
    for (size_t i = 0; i < idle.size(); ++i) {
      EXPECT_EQ(ClosedWithin(idle[i], i == c.GivesWay ? 5000 : 100), i == c.GivesWay) << i;
      close(idle[i]);
    }
  }
}

// With every place taken by a request under way, a newcomer is told to come back, and what it
// still sends is read and dropped rather than answered with a reset; a connection that ends
// gives its place back.
TEST(HttpServer, WithNoIdleConnectionANewcomerOverACapIsAnswered503) {
  const String post =
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n" + String(60000, 'p');
  const struct {
    const char* Case;
    int ServerCap, AddressCap;
    std::vector<const char*> Held;
    const char* Newcomer;
    const char* Other;  // served meanwhile, or null
    String Bytes;
  } cases[] = {
      {"the server's cap", 1, 32, {"127.0.0.2"}, "127.0.0.3", nullptr, kGet},
      {"an address's cap", 32, 2, {"127.0.0.2", "127.0.0.2"}, "127.0.0.2", "127.0.0.3", kGet},
      {"a newcomer still sending", 1, 32, {"127.0.0.2"}, "127.0.0.3", nullptr, post},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    THttpLimits limits = SmallLimits();
    limits.MaxConnections = c.ServerCap;
    limits.MaxConnectionsPerAddress = c.AddressCap;
    THeldAnswers answers;
    THttpServer server(limits, answers.Handler());
    uint16_t port = server.Listen("127.0.0.1", 0);
    std::vector<int> held;
    for (const char* source : c.Held) held.push_back(SendFrom(source, port, kHold));
    ASSERT_TRUE(answers.WaitFor(held.size()));
    bool reset = false;
    ExpectBusyAnswer(ExchangeAndSendOn(port, c.Bytes, c.Newcomer, reset));
    EXPECT_FALSE(reset);
    if (c.Other) {
      EXPECT_EQ(ParseResponse(RawExchange(port, kGet, c.Other)).Body, "ok");
    }
    answers.Release();
    for (int fd : held) EXPECT_EQ(ParseResponse(ReadUntilClosed(fd)).Body, "released");
    String answer;
    for (int i = 0; i < 50 && ParseResponse(answer).Status != 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      answer = RawExchange(port, kGet, c.Newcomer);
    }
    EXPECT_EQ(ParseResponse(answer).Body, "ok");
  }
}

namespace {
// The answer to `bytes` from `source`, read up to the server's close as far as it comes within
// `ms`.
TRawResponse ExchangeWithin(uint16_t port, const String& bytes, const char* source, int ms) {
  int fd = SendFrom(source, port, bytes);
  String raw;
  char buf[4096];
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ParseResponse(raw);
}

String Loopback(int a, int b) {
  return "127.0." + IntToStr(a) + "." + IntToStr(b);
}

constexpr size_t kCapAt1024Descriptors = 512;

// The child of the load test: a server held to 1,024 descriptors (its cap: 512) that holds
// "/hold" requests, writing its port and then one byte when the cap is all held requests.
int ServeWith1024Descriptors(int toParent) {
  rlimit limit{1024, 1024};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
  THeldAnswers answers;
  THttpServer server(THttpLimits(), answers.Handler());
  uint16_t port = server.Listen("127.0.0.1", 0);
  if (write(toParent, &port, sizeof port) != sizeof port) return 11;
  while (!answers.WaitFor(kCapAt1024Descriptors)) {
  }
  if (write(toParent, "h", 1) != 1) return 12;
  pause();  // until the parent ends it
  return 0;
}

bool ReadWithin(int fd, void* into, size_t size, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && read(fd, into, size) == static_cast<ssize_t>(size);
}
}  // namespace

// Bounded, loopback only. Idle connections from 200 addresses, more than the cap: each new
// visitor is served within a second. With every place a request under way, a newcomer gets
// 503 with Retry-After.
TEST(HttpServer, UnderIdleLoadFromManyAddressesNewVisitorsAreServed) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "runs in the build without sanitizers (see OutOfDescriptors...)";
#endif
  rlimit mine{};
  getrlimit(RLIMIT_NOFILE, &mine);
  if (mine.rlim_max < 2048) GTEST_SKIP() << "needs 2,048 descriptors for the clients";
  mine.rlim_cur = mine.rlim_max;
  setrlimit(RLIMIT_NOFILE, &mine);
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(toParent[0]);
    _exit(ServeWith1024Descriptors(toParent[1]));
  }
  close(toParent[1]);
  std::vector<int> clients;
  uint16_t port = 0;
  if (ReadWithin(toParent[0], &port, sizeof port, 10000)) {
    for (int a = 1; a <= 200; ++a)
      for (int k = 0; k < 3; ++k) clients.push_back(ConnectFrom(Loopback(1, a).c_str(), port));
    for (int visitor = 1; visitor <= 10; ++visitor)
      EXPECT_EQ(ExchangeWithin(port, kGet, Loopback(2, visitor).c_str(), 1000).Body, "ok")
          << visitor;
    for (int a = 1; a <= 32; ++a)
      for (size_t k = 0; k < kCapAt1024Descriptors / 32; ++k)
        clients.push_back(SendFrom(Loopback(3, a).c_str(), port, kHold));
    char held = 0;
    EXPECT_TRUE(ReadWithin(toParent[0], &held, 1, 20000));
    ExpectBusyAnswer(ParseResponse(RawExchange(port, kGet, Loopback(4, 1).c_str())));
  } else {
    ADD_FAILURE() << "the server did not start";
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  for (int fd : clients) close(fd);
  close(toParent[0]);
}

namespace {
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// In a child process held to 64 descriptors: a connection waits while the server has none
// left, without the server spinning on accept, and is served once some are freed. Returns the
// child's exit status: 0, or which step failed.
int ServeOutOfDescriptors() {
  rlimit limit{64, 64};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
  THttpServer server(SmallLimits(),
                     [](THttpRequest, auto reply) { reply(THttpResponse::Text(200, "ok")); });
  uint16_t port = server.Listen("127.0.0.1", 0);
  std::vector<int> filler;
  for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) filler.push_back(fd);
  if (filler.empty()) return 11;
  close(filler.back());
  filler.pop_back();
  int client = ConnectFrom("127.0.0.1", port);
  String get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  send(client, get.data(), get.size(), MSG_NOSIGNAL);
  double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Retrying at once would have burnt about the whole second.
  if (CpuSeconds() - before > 0.5) return 12;
  for (int i = 0; i < 4; ++i) {
    close(filler.back());
    filler.pop_back();
  }
  char answer[256] = {};
  pollfd p{client, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0 || recv(client, answer, sizeof answer - 1, 0) <= 0) return 13;
  return String(answer).starts_with("HTTP/1.1 200") ? 0 : 14;
}
}  // namespace

TEST(HttpServer, OutOfDescriptorsAcceptWaitsAndThenServes) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks open pipes, and fail falsely without a descriptor to spare.
  GTEST_SKIP() << "runs in the build without sanitizers";
#endif
  pid_t child = fork();
  if (child == 0) _exit(ServeOutOfDescriptors());
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HttpServer, StopLetsTheRequestUnderWayFinish) {
  std::promise<void> entered;
  THttpServer server(SmallLimits(), [&](THttpRequest, auto reply) {
    entered.set_value();
    std::thread([reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reply(THttpResponse::Text(200, "finished"));
    }).detach();
  });
  uint16_t port = server.Listen("127.0.0.1", 0);
  auto pending = std::async(std::launch::async, [port] { return HttpGet(port, "/"); });
  entered.get_future().wait();
  server.Stop();
  TRawResponse r = pending.get();
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "finished");
  EXPECT_THROW(HttpGet(port, "/"), Exception);  // nobody listens any more
}

// A reply may be called, or only dropped, after the server is gone (a session's queue or a
// worker thread holds it): neither may reach the server's freed sockets or pool.
TEST(HttpServer, RepliesThatOutliveTheServerDoNothing) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered, then dropped late" : "answered late");
    THttpServer::TReply kept;
    std::promise<void> entered;
    THttpLimits limits = SmallLimits();
    limits.StopTimeout = std::chrono::seconds(0);
    auto server = std::make_unique<THttpServer>(limits, [&](THttpRequest, auto reply) {
      kept = reply;
      if (answered) reply(THttpResponse::Text(200, "now"));
      entered.set_value();
    });
    uint16_t port = server->Listen("127.0.0.1", 0);
    auto pending = std::async(std::launch::async, [port] { return HttpGet(port, "/"); });
    entered.get_future().wait();
    if (answered) {
      EXPECT_EQ(pending.get().Body, "now");
      server.reset();
    } else {
      server.reset();
      EXPECT_EQ(pending.get().Status, 0);
      kept(THttpResponse::Text(200, "too late"));
    }
    kept = nullptr;
  }
}

TEST(HttpServer, SurvivesHandlersThatThrowAndAnswersTheNextRequest) {
  THttpServer server(SmallLimits(), [](THttpRequest r, auto reply) {
    if (r.Target == "/int") throw 42;
    if (r.Target == "/std") throw std::runtime_error("boom");
    THttpResponse answer;
    if (r.Target == "/bad-header") answer.SetHeader("X-Long", String(70000, 'h'));
    reply(std::move(answer));
  });
  uint16_t port = server.Listen("127.0.0.1", 0);
  EXPECT_EQ(HttpGet(port, "/int").Status, 500);
  EXPECT_EQ(HttpGet(port, "/std").Status, 500);
  EXPECT_EQ(HttpGet(port, "/bad-header").Status, 500);
  EXPECT_EQ(HttpGet(port, "/fine").Status, 200);
}

TEST(HttpServer, ListenOnABadAddressRaises) {
  THttpServer server(SmallLimits(), [](THttpRequest, auto reply) { reply(THttpResponse()); });
  EXPECT_THROW(server.Listen("not-an-address", 0), Exception);
}

TEST(HttpServer, ForwardedHeadersCountOnlyFromAListedProxy) {
  THttpLimits limits = SmallLimits();
  limits.MaxConnectionsPerAddress = 1;
  THeldAnswers held;
  THttpServer server(limits, [&held](THttpRequest r, auto reply) {
    if (r.Target == "/hold") return held.Handler()(std::move(r), std::move(reply));
    THttpResponse answer = THttpResponse::Text(200, r.Secure ? "https" : "http");
    answer.SetHeader("X-Client", r.ClientAddress);
    reply(std::move(answer));
  });
  server.SetTrustedProxies({"127.0.0.2"});
  uint16_t port = server.Listen("127.0.0.1", 0);
  const String forwarded =
      "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
      "X-Forwarded-For: 6.6.6.6, 198.51.100.7\r\nX-Forwarded-Proto: https\r\n\r\n";
  TRawResponse fromProxy = ParseResponse(RawExchange(port, forwarded, "127.0.0.2"));
  EXPECT_EQ(fromProxy.Header("X-Client"), "198.51.100.7");
  EXPECT_EQ(fromProxy.Body, "https");
  TRawResponse fromOther = ParseResponse(RawExchange(port, forwarded, "127.0.0.3"));
  EXPECT_EQ(fromOther.Header("X-Client"), "127.0.0.3");
  EXPECT_EQ(fromOther.Body, "http");
  // All the clients behind the proxy share its address: the per-address cap is not its.
  int busy = SendFrom("127.0.0.2", port, kHold);
  ASSERT_TRUE(held.WaitFor(1));
  EXPECT_EQ(ParseResponse(RawExchange(port, forwarded, "127.0.0.2")).Status, 200);
  int busyOther = SendFrom("127.0.0.3", port, kHold);
  ASSERT_TRUE(held.WaitFor(2));
  EXPECT_EQ(ParseResponse(RawExchange(port, forwarded, "127.0.0.3")).Status, 503);
  held.Release();
  close(busy);
  close(busyOther);
}

namespace {
const TTestCertificate& Certificate() {
  static const TTestCertificate certificate;
  return certificate;
}

const String kGetLocalhost = "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
}  // namespace

TEST(Https, ServesKeptAliveRequestsAndEndsWithACloseNotify) {
  THttpLimits limits = SmallLimits();
  THttpServer server(limits, [](THttpRequest r, auto reply) {
    reply(THttpResponse::Text(200, r.Target + (r.Secure ? " secure" : " plain")));
  });
  server.UseTls(Certificate().CertificateFile, Certificate().KeyFile);
  uint16_t port = server.Listen("127.0.0.1", 0);
  bool cleanEnd = false;
  String raw = TlsExchange(port,
                           "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
                           "GET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                           Certificate().CertificateFile, &cleanEnd);
  EXPECT_THAT(raw, HasSubstr("/a secure"));
  EXPECT_THAT(raw, HasSubstr("/b secure"));
  EXPECT_TRUE(cleanEnd);
}

TEST(Https, PlainHttpOnTheTlsPortIsToldToUseHttps) {
  THttpServer server(SmallLimits(), [](THttpRequest, auto reply) { reply(THttpResponse()); });
  server.SetAnswerHeaders({{"X-Standard", "on every answer"}});
  server.UseTls(Certificate().CertificateFile, Certificate().KeyFile);
  TRawResponse r = ParseResponse(RawExchange(server.Listen("127.0.0.1", 0), kGetLocalhost));
  EXPECT_EQ(r.Status, 400);
  EXPECT_THAT(r.Body, HasSubstr("https://"));
  EXPECT_EQ(r.Header("Connection"), "close");
  EXPECT_EQ(r.Header("X-Standard"), "on every answer");
}

// Whether `openssl s_client` completes a handshake with 127.0.0.1:port offering only `offer`.
bool HandshakeSucceeds(uint16_t port, const String& offer) {
  String command = "timeout 20 openssl s_client -connect 127.0.0.1:" + IntToStr(port) + " " +
                   offer + " </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// TLS 1.2 with forward-secret key exchange and authenticated encryption only. The certificate
// is RSA: with it, the server could also have agreed to RSA key exchange.
TEST(Https, OnlyForwardSecretAeadSuitesAreAgreed) {
  const TTestCertificate rsa(true);
  THttpServer server(SmallLimits(), [](THttpRequest, auto reply) { reply(THttpResponse()); });
  server.UseTls(rsa.CertificateFile, rsa.KeyFile);
  uint16_t port = server.Listen("127.0.0.1", 0);
  const struct {
    const char* Offer;
    bool Agreed;
  } cases[] = {
      {"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
      {"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
      {"-tls1_3", true},
      {"-tls1_2 -cipher AES128-GCM-SHA256", false},     // RSA key exchange
      {"-tls1_2 -cipher AES256-SHA256", false},         // and CBC
      {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", false},  // CBC
      {"-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", false},
      {"-tls1_1 -cipher DEFAULT@SECLEVEL=0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HandshakeSucceeds(port, c.Offer), c.Agreed) << c.Offer;
}

TEST(Https, AHandshakeNeverFinishedIsCutAtTheHeadersDeadline) {
  THttpLimits limits = SmallLimits();
  limits.HeaderTimeout = std::chrono::seconds(1);
  THttpServer server(limits, [](THttpRequest, auto reply) { reply(THttpResponse()); });
  server.UseTls(Certificate().CertificateFile, Certificate().KeyFile);
  EXPECT_TRUE(ServerCuts(server.Listen("127.0.0.1", 0), String("\x16\x03\x01", 3), ""));
}

TEST(Https, UnusableFilesAreRefusedNamingTheFile) {
  const TTestCertificate& c = Certificate();
  const String missing = c.Folder + "/missing.pem";
  const struct {
    String Certificate, Key, Message, Named;
  } cases[] = {
      {missing, c.KeyFile, "Cannot read the TLS certificate file", missing},
      {c.CertificateFile, missing, "Cannot read the TLS key file", missing},
      {c.KeyFile, c.KeyFile, "as a PEM certificate chain", c.KeyFile},
      {c.CertificateFile, c.CertificateFile, "as a PEM private key", c.CertificateFile},
      {c.CertificateFile, c.OtherKeyFile, "does not belong to the certificate", c.OtherKeyFile},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Message);
    THttpServer server(SmallLimits(), [](THttpRequest, auto reply) { reply(THttpResponse()); });
    try {
      server.UseTls(k.Certificate, k.Key);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_THAT(e.Message(), HasSubstr(k.Message));
      EXPECT_THAT(e.Message(), HasSubstr(k.Named));
    }
  }
}

// The session cookie is Secure and Strict-Transport-Security is sent exactly when the browser
// reached us over https: by TLS here, or as a listed proxy says; the session's client address
// (for its limits, throttle and audit trail) is the one a listed proxy forwards.
TEST(Https, SecureCookieAndStrictTransportOnlyOverHttps) {
  RegisterIw();
  UseTestForms();
  const String viaProxy =
      "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nX-Forwarded-Proto: https\r\n"
      "X-Forwarded-For: 198.51.100.7\r\n\r\n";
  const struct {
    const char* Case;
    bool Tls;
    const char* Source;
    bool Secure;
    const char* Client;
  } cases[] = {
      {"plain HTTP", false, "127.0.0.1", false, "127.0.0.1"},
      {"a peer not listed says https", false, "127.0.0.3", false, "127.0.0.3"},
      {"a listed proxy says https", false, "127.0.0.2", true, "198.51.100.7"},
      {"TLS", true, "127.0.0.1", true, "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TIWServerController controller;
    controller.SetPort(0);
    controller.SetTrustedProxies({"127.0.0.2"});
    if (c.Tls) controller.SetTlsFiles(Certificate().CertificateFile, Certificate().KeyFile);
    uint16_t port = controller.Start();
    TRawResponse page =
        ParseResponse(c.Tls ? TlsExchange(port, kGetLocalhost, Certificate().CertificateFile)
                            : RawExchange(port, viaProxy, c.Source));
    EXPECT_EQ(page.Status, 200);
    EXPECT_THAT(page.Body, HasSubstr("<html"));
    EXPECT_EQ(page.Header("Set-Cookie").find("; Secure") != String::npos, c.Secure);
    EXPECT_EQ(page.Header("Strict-Transport-Security"), c.Secure ? "max-age=31536000" : "");
    auto session = controller.FindSession(SessionCookieOf(page));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->ClientAddress(), c.Client);
  }
}

TEST(InternalFiles, AreServedWithTypeAndCachingWithoutASession) {
  RegisterIw();
  TIWServerController controller;
  controller.SetPort(0);
  uint16_t port = controller.Start();
  TRawResponse script = HttpGet(port, "/iw/client.js");
  EXPECT_EQ(script.Status, 200);
  EXPECT_EQ(script.Header("Content-Type"), "text/javascript");
  EXPECT_THAT(script.Header("Cache-Control"), HasSubstr("max-age"));
  EXPECT_EQ(script.Body, String(GetResource("IW_CLIENT_JS").Bytes));
  EXPECT_EQ(script.Header("Set-Cookie"), "");
  EXPECT_EQ(HttpGet(port, "/iw/none.js").Status, 404);
  EXPECT_EQ(HttpPost(port, "").Status, 409);
  EXPECT_EQ(ParseResponse(RawExchange(port,
                                      "POST /iw/client.js HTTP/1.1\r\nHost: localhost\r\n"
                                      "Connection: close\r\nContent-Length: 0\r\n\r\n"))
                .Status,
            405);
  EXPECT_EQ(controller.SessionCount(), 0);
}

TEST(InternalFiles, AddingTheSamePairAgainChangesNothing) {
  RegisterIw();
  TIWServerInternalFiles::Add("IW_CLIENT_CSS", "/test/style.css");
  const TResource* first = TIWServerInternalFiles::Find("/test/style.css");
  TIWServerInternalFiles::Add("IW_CLIENT_CSS", "/test/style.css");
  EXPECT_EQ(TIWServerInternalFiles::Find("/test/style.css"), first);
  EXPECT_EQ(first->Name, "IW_CLIENT_CSS");
  EXPECT_THROW(TIWServerInternalFiles::Add("NO_SUCH_RESOURCE", "/test/x.gif"), EResNotFound);
  EXPECT_EQ(TIWServerInternalFiles::Find("/test/x.gif"), nullptr);
}

}  // namespace kav
