// Session hooks run before every request is dispatched: they let it go on, hold the session on
// one page, or end it, before any handler of the request runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWTestClient.h>
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;

namespace {
struct SessionHook : ::testing::Test {
  TIWServerController controller;
  TIWTestClient client{controller};
  TOwned<TComponent> owner{new TComponent(nullptr)};
  TIWSessionVerdict verdict;
  int runs = 0;

  void SetUp() override {
    UseTestForms();
    Counters() = {};
    ASSERT_EQ(client.Start(), 200);
    client.Application().AddSessionHook(owner.get(), [this](TIWApplication&) {
      ++runs;
      return verdict;
    });
  }
};
}  // namespace

TEST_F(SessionHook, GoingOnRunsTheEventAfterTheHook) {
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Counters().Clicks, 1);
}

TEST_F(SessionHook, EndingRunsNoHandlerAndStartsAFreshSessionSayingWhy) {
  for (bool event : {true, false}) {
    SCOPED_TRACE(event ? "event" : "page load");
    client.Perform([] { TIWAppForm::Create<TSecondForm>()->Show(); });
    String id = client.Application().SessionId();
    TIWAppForm* before = client.ActiveForm();
    verdict = TIWSessionVerdict::End("Your account was disabled, so you were signed out.");
    EXPECT_EQ(event ? client.Click("btBack") : client.Reload(), 200);
    EXPECT_EQ(Counters().Clicks, 0);
    EXPECT_NE(client.Application().SessionId(), id);
    EXPECT_EQ(client.Application().FormCount(), 1);
    EXPECT_NE(client.ActiveForm(), before);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TGreetForm");
    EXPECT_EQ(client.Error(), "Your account was disabled, so you were signed out.");
    verdict = TIWSessionVerdict::GoOn();
    EXPECT_EQ(client.Click("btGreet"), 200);  // the fresh session works
    EXPECT_EQ(Counters().Clicks, 1);
    Counters() = {};
  }
}

TEST_F(SessionHook, HoldingShowsThePageAndRefusesEventsOfOthers) {
  TIWAppForm* held = nullptr;
  client.Perform([&] { held = TIWAppForm::Create<TSecondForm>(); });
  verdict = TIWSessionVerdict::HoldOn(held);
  EXPECT_EQ(client.Click("btGreet"), 409);  // posted from the page shown before
  EXPECT_EQ(Counters().Clicks, 0);
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), held);
  EXPECT_THAT(client.Html(), HasSubstr("btBack"));
  EXPECT_EQ(client.Click("btBack"), 200);
  EXPECT_EQ(Counters().Clicks, 1);
}

TEST_F(SessionHook, TheHookGoesWithItsOwner) {
  owner.reset();
  verdict = TIWSessionVerdict::End("gone");
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Counters().Clicks, 1);
}

}  // namespace kav
