// The restriction overlay and the per-request hook: what the page shows and what the server
// accepts follow the effective state, checked in-process and with hand-made HTTP requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWTestClient.h>
#include "RawHttp.h"
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
class RestrictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    controller.SetPort(0);
    port = controller.Start();
    Load(HttpGet(port, "/"));
    session = SessionCookieOf(page);
    ASSERT_EQ(page.Status, 200);
  }

  void Load(TRawResponse answer) {
    page = std::move(answer);
    event.Form = StrToInt(AttributeValue(page.Body, "data-iw-form"));
    event.Seq = StrToInt(AttributeValue(page.Body, "data-iw-seq"));
    event.Token = AttributeValue(page.Body, "data-iw-token");
    event.Sender = "btGreet";
    event.Event = "OnClick";
    event.Values.clear();
  }
  void Reload() { Load(HttpGet(port, "/", session)); }
  TGreetForm& Form() const {
    return *As<TGreetForm>(controller.FindSession(session)->ActiveForm());
  }

  TIWServerController controller;
  uint16_t port = 0;
  String session;
  TRawResponse page;
  TIWEventRequest event;
};

struct TRestrictedCase {
  const char* What;
  std::function<void(TIWEventRequest&, TGreetForm&)> Restrict;
};
}  // namespace

TEST_F(RestrictionTest, ThePageShowsTheEffectiveStateAndTheOwnStateStaysUntouched) {
  TGreetForm& form = Form();
  form.btGreet->Restrict(rsNotEnabled, true);
  form.edName->Restrict(rsReadOnly, true);
  form.rgMain->Restrict(rsNotVisible, true);
  Reload();
  EXPECT_THAT(page.Body, HasSubstr("id=\"btGreet\" disabled"));
  EXPECT_THAT(page.Body, HasSubstr("name=\"edName\" value=\"\" data-iw-input readonly"));
  // A hidden region takes its label with it.
  EXPECT_THAT(page.Body, Not(HasSubstr("id=\"lbHello\"")));
  EXPECT_TRUE(form.btGreet->Enabled());
  EXPECT_FALSE(form.edName->ReadOnly());
  EXPECT_TRUE(form.rgMain->Visible());
  EXPECT_TRUE(form.btGreet->Restricted(rsNotEnabled));
  EXPECT_FALSE(form.btGreet->Restricted(rsNotVisible));

  form.btGreet->ClearRestrictions();
  form.edName->Restrict(rsReadOnly, false);
  form.rgMain->Restrict(rsNotVisible, false);
  Reload();
  EXPECT_THAT(page.Body, HasSubstr("id=\"btGreet\" style"));
  EXPECT_THAT(page.Body, HasSubstr("id=\"lbHello\""));
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 200);
}

// Restricted after the page was written: the page is out of date (409) and the browser loads
// it afresh with the restriction shown; nothing runs meanwhile.
TEST_F(RestrictionTest, AClickAndAValueForControlsRestrictedSinceTheRenderAreOutOfDate) {
  const std::vector<TRestrictedCase> cases = {
      {"click on a control not enabled",
       [](auto&, auto& f) { f.btGreet->Restrict(rsNotEnabled, true); }},
      {"click on a control not visible",
       [](auto&, auto& f) { f.btGreet->Restrict(rsNotVisible, true); }},
      {"click inside a region not enabled",
       [](auto& e, auto& f) { e.Sender = "btInside", f.rgMain->Restrict(rsNotEnabled, true); }},
      {"value for an input made read-only",
       [](auto& e, auto& f) {
         e.Values = {{"edName", "x"}}, f.edName->Restrict(rsReadOnly, true);
       }},
      {"value for an input not enabled",
       [](auto& e, auto& f) {
         e.Values = {{"edName", "x"}}, f.edName->Restrict(rsNotEnabled, true);
       }},
      {"value for an input not visible",
       [](auto& e, auto& f) {
         e.Values = {{"edName", "x"}}, f.edName->Restrict(rsNotVisible, true);
       }},
  };
  for (const TRestrictedCase& c : cases) {
    SCOPED_TRACE(c.What);
    TIWEventRequest restricted = event;
    c.Restrict(restricted, Form());
    EXPECT_EQ(HttpPost(port, restricted.Encode(), session).Status, 409);
    EXPECT_EQ(Counters().Clicks, 0);
    EXPECT_EQ(Form().edName->Text(), "");
    for (TIWControl* c :
         {static_cast<TIWControl*>(Form().btGreet), static_cast<TIWControl*>(Form().rgMain),
          static_cast<TIWControl*>(Form().edName)})
      c->ClearRestrictions();
  }
  event.Values = {{"edName", "x"}};
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 200);
  EXPECT_EQ(Form().edName->Text(), "x");
}

TEST_F(RestrictionTest, AHookRunsBeforeTheCheckAndBeforeRendering) {
  std::atomic<bool> locked = false;
  std::atomic<int> runs = 0;
  TOwned<TComponent> policy(new TComponent(nullptr));
  Form().AddRequestHook(policy.get(), [&](TIWAppForm& form) {
    ++runs;
    As<TGreetForm>(&form)->btGreet->Restrict(rsNotEnabled, locked);
  });
  // The page still shows the button enabled, but the hook disables it first: the page is out of
  // date and the click does not run.
  locked = true;
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 409);
  EXPECT_EQ(Counters().Clicks, 0);
  EXPECT_EQ(runs, 1);
  Reload();
  EXPECT_EQ(runs, 2);
  EXPECT_THAT(page.Body, HasSubstr("id=\"btGreet\" disabled"));

  locked = false;
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 200);
  EXPECT_EQ(Counters().Clicks, 1);
  EXPECT_EQ(runs, 4);  // before the check and before the new page

  policy.reset();  // its hook goes with it
  Reload();
  EXPECT_EQ(runs, 4);
}

TEST_F(RestrictionTest, AFailingHookRunsNoEvent) {
  TOwned<TComponent> policy(new TComponent(nullptr));
  Form().AddRequestHook(policy.get(), [](TIWAppForm&) { throw Exception("policy <unavailable>"); });
  TRawResponse answer = HttpPost(port, event.Encode(), session);
  EXPECT_EQ(answer.Status, 200);
  // The page shows the error as text.
  EXPECT_THAT(answer.Body, HasSubstr("\"error\":\"policy <unavailable>\""));
  EXPECT_EQ(Counters().Clicks, 0);
  Form().RemoveRequestHook(policy.get());
  Reload();
  EXPECT_EQ(HttpPost(port, event.Encode(), session).Status, 200);
  EXPECT_EQ(Counters().Clicks, 1);
}

}  // namespace kav
