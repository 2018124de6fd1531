// The web layer's log: a line per request, refusals with their reasons, errors with their text,
// and never a cookie, token or password, whatever the client sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include <kav/platform/db/DbError.h>
#include <kav/platform/iw/HttpServer.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/iw/IWTestClient.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {
class TCapturingSink : public TIWLogSink {
 public:
  void Write(TIWLogLevel level, std::string_view line) override {
    std::lock_guard guard(FLock);
    FLines.push_back(String(LogLevelName(level)) + " " + String(line));
  }
  std::vector<String> Lines() const {
    std::lock_guard guard(FLock);
    return FLines;
  }

 private:
  mutable std::mutex FLock;
  std::vector<String> FLines;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TIWLog::SetSink(sink);
    TIWLog::SetLevel(llInfo);
  }
  void TearDown() override {
    TIWLog::SetSink(nullptr);
    TIWLog::SetLevel(llWarning);
  }
  std::shared_ptr<TCapturingSink> sink = std::make_shared<TCapturingSink>();
};

TIWEventRequest EventOf(const TRawResponse& page, const String& sender) {
  TIWEventRequest event;
  event.Form = StrToInt(AttributeValue(page.Body, "data-iw-form"));
  event.Seq = StrToInt(AttributeValue(page.Body, "data-iw-seq"));
  event.Token = AttributeValue(page.Body, "data-iw-token");
  event.Sender = sender;
  event.Event = "OnClick";
  return event;
}
}  // namespace

TEST_F(LogTest, RequestsRefusalsAndErrorsAreLoggedWithoutSecrets) {
  UseTestForms();
  TIWServerController controller;
  controller.SetPort(0);
  controller.HttpLimits().HeaderLimit = 1024;
  uint16_t port = controller.Start();
  TRawResponse page = HttpGet(port, "/");
  String session = SessionCookieOf(page);
  TIWEventRequest event = EventOf(page, "btGreet");
  const String password = "pw-hunter2-do-not-log";
  event.Values = {{"edName", "Ann"}, {"edSecret", password}};
  ASSERT_EQ(HttpPost(port, event.Encode(), session).Status, 200);

  TRawResponse failed = HttpGet(port, "/?token=" + event.Token, session);
  TIWEventRequest fail = EventOf(failed, "btFail");
  EXPECT_EQ(HttpPost(port, fail.Encode(), session).Status, 200);
  TIWEventRequest forged = fail;
  forged.Token = String(32, '0');
  EXPECT_EQ(HttpPost(port, forged.Encode(), session).Status, 403);
  // A client that names a field after its own secrets gets them echoed in the refusal, but
  // not into the log.
  EXPECT_EQ(HttpPost(port, fail.Encode() + "&IW_" + fail.Token + session + "=" + password, session)
                .Status,
            400);
  EXPECT_EQ(ParseResponse(RawExchange(port, "GET / HTTP/1.1\r\nCookie: IW_SessionID=" + session +
                                                "\r\nX-Big: " + String(2000, 'b') + "\r\n\r\n"))
                .Status,
            431);
  controller.Stop();

  std::vector<String> lines = sink->Lines();
  EXPECT_THAT(lines, Contains(MatchesRegex("info GET / 200 [0-9.]+ ms")));
  EXPECT_THAT(lines, Contains(MatchesRegex("info POST / 403 [0-9.]+ ms")));
  EXPECT_THAT(lines, Contains("error error shown on the page: <b>broken</b> & gone"));
  EXPECT_THAT(lines, Contains("warning event refused with 403: Invalid anti-forgery token"));
  EXPECT_THAT(lines, Contains("warning event refused with 400: Unknown field IW_[secret]"));
  EXPECT_THAT(lines, Contains("warning request refused with 431 while reading it"));
  EXPECT_THAT(lines, Each(AllOf(Not(HasSubstr(session)), Not(HasSubstr(event.Token)),
                                Not(HasSubstr(password)), Not(HasSubstr("IW_SessionID")),
                                Not(HasSubstr("?token")))));
}

TEST_F(LogTest, AHandlerThatThrowsIsLoggedWithItsText) {
  THttpServer server(THttpLimits(), [](THttpRequest, THttpServer::TReply) {
    throw EInvalidOperation("the handler broke");
  });
  uint16_t port = server.Listen("127.0.0.1", 0);
  EXPECT_EQ(HttpGet(port, "/").Status, 500);
  server.Stop();
  EXPECT_THAT(sink->Lines(), Contains("error a request's handler failed: the handler broke"));
}

// Not even what is no std::exception escapes a session's dispatch: it is answered with 500 and
// logged, and the session's queue goes on.
TEST_F(LogTest, AnythingThrownOutOfADispatchIsAnswered500AndLogged) {
  UseTestForms();
  TIWServerController controller;
  TIWTestClient client(controller);
  ASSERT_EQ(client.Start(), 200);
  client.Perform([&] {
    auto* button = new TIWButton(client.ActiveForm());
    button->SetName("btThrow");
    button->OnClick().Set([](TObject*) { throw 42; });
  });
  EXPECT_EQ(client.Click("btThrow"), 500);
  EXPECT_THAT(sink->Lines(),
              Contains("error a request failed in its session with an unknown exception"));
  EXPECT_EQ(client.Reload(), 200);
}

// A database out of reach shows its plain sentence, on an event's answer and on a page's
// render alike; where the driver said it (a socket's path) goes to the log only.
TEST_F(LogTest, AnUnreachableDatabaseIsShownPlainlyAndItsDetailLogged) {
  UseTestForms();
  TIWServerController controller;
  TIWTestClient client(controller);
  ASSERT_EQ(client.Start(), 200);
  const String detail = "connection to server on socket \"/run/pg-private/.s.PGSQL.5432\" failed";
  client.Perform([&] {
    auto* button = new TIWButton(client.ActiveForm());
    button->SetName("btSave");
    button->OnClick().Set([&](TObject*) { throw EDatabaseUnreachable(true, detail); });
  });
  EXPECT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(client.Error(),
            "The change could not be saved because the database could not be reached; try "
            "again.");
  EXPECT_THAT(client.Body(), Not(HasSubstr("pg-private")));
  client.Perform([&] {
    client.ActiveForm()->OnRender().Set(
        [&](TObject*) { throw EDatabaseUnreachable(false, detail); });
  });
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.Error(), "The security database cannot be reached right now.");
  EXPECT_THAT(client.Html(), Not(HasSubstr("pg-private")));
  EXPECT_THAT(sink->Lines(), Contains("error the database could not be reached: " + detail));
}

TEST_F(LogTest, LevelsFilterAndLinesCannotBeForged) {
  TIWLog::SetLevel(llWarning);
  TIWLog::Info("a request");
  TIWLog::Warning("a refusal\nerror forged line\x1b[2J");
  TIWLog::Warning("sign-in refused for admin\u202Enimda\u2028and a line\u0085more");
  TIWLog::SetLevel(llOff);
  TIWLog::Error("an error");
  EXPECT_THAT(sink->Lines(),
              testing::ElementsAre("warning a refusal\\x0aerror forged line\\x1b[2J",
                                   "warning sign-in refused for admin\\u202Enimda\\u2028and "
                                   "a line\\u0085more"));

  const struct {
    const char* Name;
    TIWLogLevel Level;
  } names[] = {{"error", llError}, {"Warning", llWarning}, {"INFO", llInfo}, {"off", llOff}};
  for (const auto& n : names) EXPECT_EQ(LogLevelFromName(n.Name), n.Level) << n.Name;
  EXPECT_THROW(LogLevelFromName("debug"), EConvertError);
}

}  // namespace kav
