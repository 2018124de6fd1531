// The server's authority over events, checked with hand-made requests over loopback: every
// refusal answers 4xx and runs nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWServerController.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    controller.SetPort(0);
    port = controller.Start();
    TRawResponse page = HttpGet(port, "/");
    ASSERT_EQ(page.Status, 200);
    session = SessionCookieOf(page);
    ASSERT_EQ(session.size(), 32u);
    Load(page);
  }

  void Load(const TRawResponse& page) {
    event.Form = StrToInt(AttributeValue(page.Body, "data-iw-form"));
    event.Seq = StrToInt(AttributeValue(page.Body, "data-iw-seq"));
    event.Token = AttributeValue(page.Body, "data-iw-token");
    event.Sender = "btGreet";
    event.Event = "OnClick";
    event.Values.clear();
  }

  TGreetForm* Form() const { return As<TGreetForm>(controller.FindSession(session)->ActiveForm()); }

  TIWServerController controller;
  uint16_t port = 0;
  String session;
  TIWEventRequest event;
};

struct TRefusal {
  const char* What;
  int Status;
  std::function<void(TIWEventRequest&, TGreetForm&)> Change;
};
}  // namespace

TEST_F(DispatchTest, AValidEventRunsAndAnswersTheNextPage) {
  event.Values = {{"edName", "Ann"}};
  TRawResponse answer = HttpPost(port, event.Encode(), session);
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  EXPECT_EQ(answer.Header("Content-Type"), "application/json");
  EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
  EXPECT_THAT(answer.Body, HasSubstr("Hello, Ann"));
  EXPECT_THAT(answer.Body, HasSubstr("\"seq\":" + IntToStr(event.Seq + 1) + ","));
  EXPECT_EQ(Counters().Clicks, 1);
  // The same page again is stale now.
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 409);
  EXPECT_EQ(Counters().Clicks, 1);
}

TEST_F(DispatchTest, EveryAnswerMasksTheTokenAnewAndAnyMaskOfItIsTaken) {
  const String secret = controller.FindSession(session)->AntiForgeryToken();
  TRawResponse again = HttpGet(port, "/", session);
  const String first = event.Token, second = AttributeValue(again.Body, "data-iw-token");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), secret.size() * 4);
  EXPECT_EQ(again.Body.find(secret), String::npos);
  Load(again);
  event.Token = first;  // an earlier mask of the same secret
  TRawResponse answer = HttpPost(port, event.Encode(), session);
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  EXPECT_EQ(answer.Body.find(secret), String::npos);
  EXPECT_THAT(answer.Body, Not(HasSubstr(first)));
  EXPECT_THAT(answer.Body, Not(HasSubstr(second)));
  EXPECT_THAT(answer.Body, HasSubstr("\"token\":\""));
}

TEST_F(DispatchTest, RefusedEventsRunNothing) {
  const std::vector<TRefusal> refusals = {
      {"wrong token", 403, [](auto& e, auto&) { e.Token = String(32, '0'); }},
      {"empty token", 403, [](auto& e, auto&) { e.Token.clear(); }},
      {"the secret itself", 403,
       [this](auto& e, auto&) { e.Token = controller.FindSession(session)->AntiForgeryToken(); }},
      {"a mask cut short", 403, [](auto& e, auto&) { e.Token.pop_back(); }},
      {"a mask not hex", 403, [](auto& e, auto&) { e.Token.back() = 'x'; }},
      {"a mask changed", 403,
       [](auto& e, auto&) { e.Token.back() = e.Token.back() == '0' ? '1' : '0'; }},
      {"stale sequence", 409, [](auto& e, auto&) { e.Seq -= 1; }},
      {"future sequence", 409, [](auto& e, auto&) { e.Seq += 1; }},
      {"another form", 409, [](auto& e, auto&) { e.Form += 1; }},
      {"unknown control", 404, [](auto& e, auto&) { e.Sender = "btNope"; }},
      {"control not rendered", 404, [](auto& e, auto&) { e.Sender = "btHidden"; }},
      {"not a control", 404, [](auto& e, auto&) { e.Sender = "GreetForm"; }},
      // Usable on the page and not now: the page is out of date and reloads.
      {"hidden since rendering", 409, [](auto&, auto& f) { f.btGreet->SetVisible(false); }},
      {"disabled control", 403, [](auto& e, auto&) { e.Sender = "btOff"; }},
      {"parent disabled since", 409,
       [](auto& e, auto& f) { e.Sender = "btInside", f.rgMain->SetEnabled(false); }},
      {"parent hidden since", 409,
       [](auto& e, auto& f) { e.Sender = "btInside", f.rgMain->SetVisible(false); }},
      {"unknown event", 400, [](auto& e, auto&) { e.Event = "OnDance"; }},
      {"value for a read-only input", 403,
       [](auto& e, auto&) {
         e.Values = {{"edName", "x"}, {"edCode", "B-2"}};
       }},
      {"value for an input disabled since", 409,
       [](auto& e, auto& f) {
         e.Values = {{"edName", "x"}}, f.edName->SetEnabled(false);
       }},
      {"value for an unknown input", 404,
       [](auto& e, auto&) {
         e.Values = {{"edNope", "x"}};
       }},
      {"value for a button", 404,
       [](auto& e, auto&) {
         e.Values = {{"btGreet", "x"}};
       }},
  };
  for (const TRefusal& r : refusals) {
    SCOPED_TRACE(r.What);
    TIWEventRequest changed = event;
    TGreetForm& form = *Form();
    r.Change(changed, form);
    EXPECT_EQ(HttpPost(port, changed.Encode(), session).Status, r.Status);
    EXPECT_EQ(Counters().Clicks, 0);
    EXPECT_EQ(form.edName->Text(), "");
    EXPECT_EQ(form.edCode->Text(), "A-1");
    // Undo what the case changed on the form.
    form.btGreet->SetVisible(true);
    form.rgMain->SetEnabled(true);
    form.rgMain->SetVisible(true);
    form.edName->SetEnabled(true);
  }
  // A refusal does not use up the page: the real event still goes through.
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 200);
  EXPECT_EQ(Counters().Clicks, 1);
}

TEST_F(DispatchTest, MalformedEventsAreRefused) {
  String valid = event.Encode();
  const std::vector<std::pair<const char*, String>> bodies = {
      {"empty", ""},
      {"no sequence", "IW_Form=1&IW_Token=" + event.Token + "&IW_Sender=btGreet&IW_Event=OnClick"},
      {"sequence not a number", valid + "&IW_Seq=x"},
      {"repeated field", valid + "&IW_Sender=btOff"},
      {"unknown IW_ field", valid + "&IW_Extra=1"},
      {"bad escape", valid + "&edName=%zz"},
      {"shown tab without page", valid + "&IW_Tabs=tabMain"},
      {"shown tab not a number", valid + "&IW_Tabs=tabMain:x"},
      {"shown tab without control", valid + "&IW_Tabs=:1"},
  };
  for (const auto& [what, body] : bodies) {
    SCOPED_TRACE(what);
    EXPECT_EQ(HttpPost(port, body, session).Status, 400);
  }
  EXPECT_EQ(Counters().Clicks, 0);
}

TEST(EventRequest, ParameterAndShownTabsReadBackAsEncoded) {
  TIWEventRequest sent;
  sent.Form = 3, sent.Seq = 4, sent.Token = "t", sent.Sender = "tvUsers";
  sent.Event = "OnTreeItemClick";
  sent.Parameter = "17";
  sent.Tabs = {{"tabA", 0}, {"tabB", 2}};
  TIWEventRequest read = TIWEventRequest::Parse(sent.Encode());
  EXPECT_EQ(read.Parameter, "17");
  EXPECT_EQ(read.Tabs, sent.Tabs);
  EXPECT_TRUE(TIWEventRequest::Parse("IW_Form=1&IW_Seq=1&IW_Token=t&IW_Sender=b&IW_Event=OnClick")
                  .Tabs.empty());
}

TEST_F(DispatchTest, EventsWithoutALiveSessionAreRefused) {
  EXPECT_EQ(HttpPost(port, event.Encode()).Status, 409);
  EXPECT_EQ(HttpPost(port, event.Encode(), String(32, 'a')).Status, 409);
  EXPECT_EQ(controller.SessionCount(), 1);
  EXPECT_EQ(Counters().Clicks, 0);
}

TEST_F(DispatchTest, AnEventOfAFormNoLongerActiveIsRefused) {
  TIWEventRequest open = event;
  open.Sender = "btOpen";
  TRawResponse answer = HttpPost(port, open.Encode(), session);
  ASSERT_EQ(answer.Status, 200);
  event.Seq += 1;  // current sequence, but the greeting form is not active any more
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 409);
  EXPECT_EQ(Counters().Clicks, 1);
}

}  // namespace kav
