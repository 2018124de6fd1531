// Sign-in throttling: a growing delay after repeated failures per account and per address,
// no password check while it lasts, counts shared through the database file.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "SecurityDatabase.h"

namespace kav {

namespace {
struct Throttle : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  int64_t now = 1'000'000;

  void SetUp() override {
    db.AddUser("ann", "right");
    db.AddUser("ben", "right");
    UseClock(m);
  }
  void UseClock(TkavSecurityManager* manager) {
    manager->SignInThrottle().SetClock([this] { return now; });
  }
  // The delay the next attempt meets, in seconds; 0: it is checked.
  int64_t WaitAfter(const String& user, const String& address = {}) {
    try {
      m->SignIn(user, "wrong", address);
      return 0;
    } catch (const EkavSignInThrottled& e) {
      return e.Seconds();
    }
  }
};
}  // namespace

TEST_F(Throttle, AnAccountWaitsLongerAfterEachFailureBeyondTheFreeOnes) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitAfter("ann"), 0);
  // Each further failure is let through once its delay has passed, and makes the next longer.
  for (int64_t delay : {1, 5, 10, 25, 25}) {
    EXPECT_EQ(WaitAfter("ann"), 0);
    EXPECT_EQ(WaitAfter("ann"), delay);
    now += delay;
  }
  EXPECT_EQ(WaitAfter("ben"), 0);  // other accounts are not held up
}

TEST_F(Throttle, NoPasswordIsCheckedDuringTheDelayAndTheRightOneWorksAfterIt) {
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m->SignIn("ann", "wrong"));
  try {
    m->SignIn("ann", "right");
    FAIL() << "the right password was checked during the delay";
  } catch (const EkavSignInThrottled& e) {
    EXPECT_STREQ(e.what(), "Too many attempts. Try again in 1 second.");
  }
  EXPECT_FALSE(m->SignedIn());
  now += 1;
  EXPECT_TRUE(m->SignIn("ann", "right"));
  // A success starts the account's count afresh.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m->SignIn("ann", "wrong"));
}

TEST_F(Throttle, UnknownUsersAndUsersWithoutPasswordCountAlike) {
  db.AddUser("cy", "");
  for (const String user : {"nobody", "cy"}) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WaitAfter(user), 0) << user;
    EXPECT_EQ(WaitAfter(user), 1) << user;
  }
}

TEST_F(Throttle, AnAddressIsHeldUpAfterTenFailuresWhateverTheAccounts) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(WaitAfter("guess" + IntToStr(i), "192.0.2.7"), 0);
  EXPECT_EQ(WaitAfter("guess10", "192.0.2.7"), 0);
  EXPECT_EQ(WaitAfter("ann", "192.0.2.7"), 1);
  EXPECT_EQ(WaitAfter("ann", "198.51.100.1"), 0);
  // Signing in to one's own account does not clear the address for more guesses.
  now += 1;
  EXPECT_TRUE(m->SignIn("ben", "right", "192.0.2.7"));
  EXPECT_EQ(WaitAfter("guess11", "192.0.2.7"), 0);
  EXPECT_EQ(WaitAfter("guess12", "192.0.2.7"), 5);
}

TEST_F(Throttle, OldFailuresAreForgotten) {
  for (int i = 0; i < 4; ++i) WaitAfter("ann");
  now += 15 * 60 + 1;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WaitAfter("ann"), 0);
}

TEST_F(Throttle, TheCurrentPasswordCheckIsThrottledForTheAccount) {
  ASSERT_TRUE(m->SignIn("ann", "right"));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m->IsCurrentPassword("wrong"));
  EXPECT_THROW(m->IsCurrentPassword("right"), EkavSignInThrottled);
  now += 1;
  EXPECT_TRUE(m->IsCurrentPassword("right"));
}

TEST_F(Throttle, CountsAreSharedByEveryProcessOnTheFile) {
  for (int i = 0; i < 4; ++i) WaitAfter("ann");
  // Another spelling of the path: a store of its own, as another process would have.
  String sameFile = db.FileName();
  sameFile.insert(sameFile.rfind('/'), "/.");
  TOwned<TComponent> root(new TComponent(nullptr));
  auto* other = new TkavSQLiteSecurity(root.get(), sameFile);
  other->SecurityManager()->SetPasswordCost(1);
  other->OpenTables();
  UseClock(other->SecurityManager());
  EXPECT_THROW(other->SecurityManager()->SignIn("ann", "right"), EkavSignInThrottled);
  now += 1;
  EXPECT_TRUE(other->SecurityManager()->SignIn("ann", "right"));
  EXPECT_EQ(WaitAfter("ann"), 0);  // and the success there cleared it here
}

// Tries made at once, each in a session of its own on its own connection, take turns: only one
// of them is checked where the count allows one more, however many arrive together.
TEST_F(Throttle, TriesMadeAtOnceAreCheckedOneAtATime) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitAfter("ann", "192.0.2.7"), 0);
  constexpr int kTries = 8;
  std::vector<TOwned<TComponent>> owners;
  std::vector<TkavSecurityManager*> managers;
  for (int i = 0; i < kTries; ++i) {
    owners.emplace_back(new TComponent(nullptr));
    managers.push_back(db.Open(owners.back().get())->SecurityManager());
    UseClock(managers.back());
  }
  std::latch start(kTries);
  std::atomic<int> checked = 0;
  std::vector<std::thread> tries;
  for (TkavSecurityManager* manager : managers)
    tries.emplace_back([&, manager] {
      start.arrive_and_wait();
      try {
        manager->SignIn("ann", "wrong", "192.0.2.7");
        ++checked;
      } catch (const EkavSignInThrottled&) {
      }
    });
  for (std::thread& t : tries) t.join();
  EXPECT_EQ(checked, 1);
}

}  // namespace kav
