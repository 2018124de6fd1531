// The health path a load balancer asks: the application's check decides 200 or 503, and no
// session, cookie or session cap takes part.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include <kav/platform/iw/IWServerController.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

namespace {
TRawResponse Head(uint16_t port, const String& target) {
  return ParseResponse(RawExchange(
      port, "HEAD " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
}

class HealthCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    controller.SetPort(0);
  }
  TIWServerController controller;
};
}  // namespace

TEST_F(HealthCheckTest, TheChecksVerdictIsTheStatusAndNoSessionIsMade) {
  enum TVerdict { kHealthy, kUnhealthy, kThrows } verdict = kHealthy;
  controller.SetHealthCheck("/health", [&verdict] {
    if (verdict == kThrows) throw std::runtime_error("database gone");
    return verdict == kHealthy;
  });
  uint16_t port = controller.Start();
  const struct {
    const char* Case;
    TVerdict Verdict;
    const char* Target;
    int Status;
    const char* Body;
  } cases[] = {
      {"healthy", kHealthy, "/health", 200, "ok\n"},
      {"healthy, with a query", kHealthy, "/health?from=proxy", 200, "ok\n"},
      {"unhealthy", kUnhealthy, "/health", 503, "unavailable\n"},
      {"a check that throws", kThrows, "/health", 503, "unavailable\n"},
      {"another path is no health check", kHealthy, "/health/x", 404, "Not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    verdict = c.Verdict;
    TRawResponse get = HttpGet(port, c.Target);
    EXPECT_EQ(get.Status, c.Status);
    EXPECT_EQ(get.Body, c.Body);
    EXPECT_EQ(get.Header("Set-Cookie"), "");
    TRawResponse head = Head(port, c.Target);
    EXPECT_EQ(head.Status, c.Status);
    EXPECT_EQ(head.Body, "");
    if (c.Status != 404) {
      EXPECT_EQ(get.Header("Cache-Control"), "no-store");
    }
  }
  EXPECT_EQ(controller.SessionCount(), 0);
  EXPECT_EQ(HttpGet(port, "/").Status, 200);  // the page itself is still there
  EXPECT_EQ(ParseResponse(RawExchange(port,
                                      "POST /health HTTP/1.1\r\nHost: localhost\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n"))
                .Status,
            405);
}

TEST_F(HealthCheckTest, WithoutACheckThereIsNoHealthPath) {
  uint16_t port = controller.Start();
  EXPECT_EQ(HttpGet(port, "/health").Status, 404);
}

// A server full of sessions turns away a new visitor, but its health check still answers.
TEST_F(HealthCheckTest, SessionCapsDoNotHoldTheHealthPath) {
  controller.SetHealthCheck("/health", [] { return true; });
  controller.SetMaxSessions(0);
  controller.SetMaxSessionsPerAddress(0);
  uint16_t port = controller.Start();
  EXPECT_EQ(HttpGet(port, "/").Status, 503);
  EXPECT_EQ(HttpGet(port, "/health").Status, 200);
}

// The Host rule holds for the health path as for every other: a rebound name reaches nothing.
TEST_F(HealthCheckTest, AHostNotAllowedIsRefused) {
  controller.SetHealthCheck("/health", [] { return true; });
  uint16_t port = controller.Start();
  TRawResponse answer = ParseResponse(RawExchange(
      port, "GET /health HTTP/1.1\r\nHost: rebound.example\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(answer.Status, 400);
}

// A check that waits on its database holds a worker, not the only thread reading connections.
TEST_F(HealthCheckTest, ASlowCheckLeavesConnectionsServed) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  controller.SetHealthCheck("/health", [&entered, released] {
    entered.set_value();
    released.wait();
    return true;
  });
  controller.SetWorkers(2);
  controller.HttpLimits().Threads = 1;
  uint16_t port = controller.Start();
  auto slow = std::async(std::launch::async, [port] { return HttpGet(port, "/health"); });
  entered.get_future().wait();
  EXPECT_EQ(HttpGet(port, "/no-such-file").Status, 404);
  EXPECT_EQ(HttpGet(port, "/").Status, 200);
  release.set_value();
  EXPECT_EQ(slow.get().Status, 200);
}

}  // namespace kav
