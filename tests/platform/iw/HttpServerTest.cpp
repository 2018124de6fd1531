// The HTTP server's limits, its stop, TLS and proxies, with bytes a browser would not send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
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

TEST(HttpServer, OneAddressBeyondItsCapIsClosedAndOthersAreServed) {
  THttpLimits limits = SmallLimits();
  limits.MaxConnectionsPerAddress = 2;
  THttpServer server(limits,
                     [](THttpRequest, auto reply) { reply(THttpResponse::Text(200, "ok")); });
  uint16_t port = server.Listen("127.0.0.1", 0);
  const String get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  int idle[] = {ConnectFrom("127.0.0.2", port), ConnectFrom("127.0.0.2", port)};
  EXPECT_EQ(RawExchange(port, get, "127.0.0.2"), "");
  EXPECT_EQ(ParseResponse(RawExchange(port, get, "127.0.0.3")).Body, "ok");
  // A connection that ends gives its place back.
  close(idle[0]);
  String answer;
  for (int i = 0; i < 50 && answer.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = RawExchange(port, get, "127.0.0.2");
  }
  EXPECT_EQ(ParseResponse(answer).Body, "ok");
  close(idle[1]);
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

TEST(HttpServer, ConnectionsBeyondTheCapAreClosed) {
  THttpLimits limits = SmallLimits();
  limits.MaxConnections = 1;
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  THttpServer server(limits, [&](THttpRequest, auto reply) {
    entered.set_value();
    std::thread([released, reply] {
      released.wait();
      reply(THttpResponse::Text(200, "late"));
    }).detach();
  });
  uint16_t port = server.Listen("127.0.0.1", 0);
  auto first = std::async(std::launch::async, [port] { return HttpGet(port, "/"); });
  entered.get_future().wait();
  EXPECT_EQ(HttpGet(port, "/").Status, 0);
  release.set_value();
  EXPECT_EQ(first.get().Body, "late");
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
  THttpServer server(limits, [](THttpRequest r, auto reply) {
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
  int idle = ConnectFrom("127.0.0.2", port);
  EXPECT_EQ(ParseResponse(RawExchange(port, forwarded, "127.0.0.2")).Status, 200);
  int idleOther = ConnectFrom("127.0.0.3", port);
  EXPECT_EQ(RawExchange(port, forwarded, "127.0.0.3"), "");
  close(idle);
  close(idleOther);
}

namespace {
const TTestCertificate& Certificate() {
  static const TTestCertificate certificate;
  return certificate;
}

const String kGet = "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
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
  TRawResponse r = ParseResponse(RawExchange(server.Listen("127.0.0.1", 0), kGet));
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
    TRawResponse page = ParseResponse(c.Tls ? TlsExchange(port, kGet, Certificate().CertificateFile)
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
                                      "POST /iw/client.js HTTP/1.1\r\nHost: x\r\n"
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
