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

namespace kav {

namespace {
// Two sessions of one server; what each one's application says of its user.
struct SignedInSessions : ::testing::Test {
  TIWServerController controller;
  TIWTestClient ann{controller}, bob{controller};

  void SetUp() override {
    UseTestForms();
    Counters() = {};
    ASSERT_EQ(ann.Start(), 200);
    ASSERT_EQ(bob.Start(), 200);
  }
  // Names the user of `client`'s session; the server learns it with the answer.
  static void SignIn(TIWTestClient& client, const String& user) {
    client.Perform([&] { client.Application().SetSignedInUser(user); });
    ASSERT_EQ(client.Reload(), 200);
  }
  std::vector<String> Listed(const TIWSessionSummary* after = nullptr, int count = 10) const {
    std::vector<String> users;
    for (const TIWSessionSummary& s : controller.SignedInSessions(after, count))
      users.push_back(s.UserName);
    return users;
  }
};
}  // namespace

TEST_F(SignedInSessions, AreListedNewestFirstAPageAtATime) {
  EXPECT_EQ(Listed(), std::vector<String>{});  // nobody signed in yet
  SignIn(ann, "ann");
  SignIn(bob, "bob");
  EXPECT_EQ(Listed(), (std::vector<String>{"bob", "ann"}));
  std::vector<TIWSessionSummary> first = controller.SignedInSessions(nullptr, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Serial, bob.Application().Serial());
  EXPECT_EQ(first[0].ClientAddress, bob.Application().ClientAddress());
  EXPECT_GT(first[0].SignedInAt, 0);
  EXPECT_GE(first[0].LastRequestAt, first[0].SignedInAt);
  EXPECT_EQ(Listed(&first[0], 1), std::vector<String>{"ann"});
  // Signing out takes a session off the list; its id changing keeps it there.
  SignIn(bob, "");
  ann.Perform([&] { ann.Application().ChangeSessionId(); });
  ASSERT_EQ(ann.Reload(), 200);
  EXPECT_EQ(Listed(), std::vector<String>{"ann"});
}

// The end waits in the session's own queue and is carried out before its next request: its hooks
// see it asked for, no handler of that request runs, and the fresh page says why.
TEST_F(SignedInSessions, AnEndedSessionLeavesTheListAtOnceAndEndsBeforeItsNextRequest) {
  TOwned<TComponent> owner(new TComponent(nullptr));
  String seenByHook;
  ann.Application().AddSessionHook(owner.get(), [&](TIWApplication& app) {
    if (!app.EndRequested().empty()) seenByHook = app.EndRequested();
    return TIWSessionVerdict::GoOn();
  });
  SignIn(ann, "ann");
  SignIn(bob, "bob");
  const String idBefore = ann.Application().SessionId();
  EXPECT_FALSE(controller.EndSession(0, "no such session"));
  ASSERT_TRUE(controller.EndSession(ann.Application().Serial(), "Signed out by an administrator."));
  EXPECT_EQ(Listed(), std::vector<String>{"bob"});
  EXPECT_FALSE(controller.EndSession(ann.Application().Serial(), "twice"));

  EXPECT_EQ(ann.Click("btGreet"), 200);
  EXPECT_EQ(Counters().Clicks, 0);
  EXPECT_EQ(seenByHook, "Signed out by an administrator.");
  EXPECT_EQ(ann.Error(), "Signed out by an administrator.");
  EXPECT_NE(ann.Application().SessionId(), idBefore);
  EXPECT_EQ(ann.Application().SignedInUser(), "");
  // The fresh session works, and is listed again once its user signs in anew.
  EXPECT_EQ(ann.Click("btGreet"), 200);
  EXPECT_EQ(Counters().Clicks, 1);
  SignIn(ann, "ann");
  EXPECT_EQ(Listed(), (std::vector<String>{"ann", "bob"}));
}

// A hook that holds the session on a page does not keep the hooks after it from learning of the
// end: each lets go of what it holds.
TEST_F(SignedInSessions, EveryHookSeesTheEndEvenAfterOneHolds) {
  TOwned<TComponent> holder(new TComponent(nullptr)), watcher(new TComponent(nullptr));
  ann.Application().AddSessionHook(holder.get(), [&](TIWApplication& app) {
    return TIWSessionVerdict::HoldOn(app.ActiveForm());
  });
  bool seen = false;
  ann.Application().AddSessionHook(watcher.get(), [&](TIWApplication& app) {
    seen = seen || !app.EndRequested().empty();
    return TIWSessionVerdict::GoOn();
  });
  SignIn(ann, "ann");
  ASSERT_TRUE(controller.EndSession(ann.Application().Serial(), "Ended."));
  ASSERT_EQ(ann.Reload(), 200);
  EXPECT_TRUE(seen);
  EXPECT_EQ(ann.Error(), "Ended.");
}

// Asked while one of its requests runs, the end waits behind it; that request's answer, still
// signed in, does not put the session back on the list.
TEST_F(SignedInSessions, AnEndAskedDuringARequestKeepsTheSessionOffTheList) {
  TOwned<TComponent> owner(new TComponent(nullptr));
  bool endNow = false;
  ann.Application().AddSessionHook(owner.get(), [&](TIWApplication& app) {
    if (endNow) {
      EXPECT_TRUE(controller.EndSession(app.Serial(), "Ended."));
    }
    endNow = false;
    return TIWSessionVerdict::GoOn();
  });
  SignIn(ann, "ann");
  endNow = true;
  ASSERT_EQ(ann.Reload(), 200);
  EXPECT_EQ(ann.Application().SignedInUser(), "ann");
  EXPECT_EQ(Listed(), std::vector<String>{});
  ASSERT_EQ(ann.Reload(), 200);
  EXPECT_EQ(ann.Error(), "Ended.");
}

}  // namespace kav
