// Sign-in throttling: a growing delay after repeated failures per account and per address,
// no password check while it lasts, counts shared through the database file.
#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>
#include <utility>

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

// Tries made at once, each in a session of its own, are counted one at a time: only one of them
// is checked where the count allows one more, however many arrive together, whether the
// sessions share the file's store of the process, each has one of its own, as processes on one
// file do, or they share a store in memory.
TEST_F(Throttle, TriesMadeAtOnceAreCheckedOneAtATime) {
  enum TStores { stFileStore, stFileStoreEach, stMemoryStore };
  for (TStores stores : {stFileStore, stFileStoreEach, stMemoryStore}) {
    SCOPED_TRACE(stores);
    bool storeEach = stores == stFileStoreEach;
    auto memory = std::make_shared<TkavMemoryThrottleStore>();
    if (stores == stMemoryStore) m->SignInThrottle().SetStore(memory);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitAfter("ann", "192.0.2.7"), 0);
    constexpr int kTries = 8;
    std::vector<TOwned<TComponent>> owners;
    std::vector<TkavSecurityManager*> managers;
    for (int i = 0; i < kTries; ++i) {
      owners.emplace_back(new TComponent(nullptr));
      // Another spelling of the path gives a store of its own.
      String file = db.FileName();
      if (storeEach) file.insert(file.rfind('/'), String("/.").append(i, '/'));
      auto* security = new TkavSQLiteSecurity(owners.back().get(), file);
      security->SecurityManager()->SetPasswordCost(1);
      security->OpenTables();
      managers.push_back(security->SecurityManager());
      UseClock(managers.back());
      if (stores == stMemoryStore) managers.back()->SignInThrottle().SetStore(memory);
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
    now += 15 * 60 + 1;  // the next round starts from a forgotten count
  }
}

// More people than the address's allowance sign in at once from one address, each to an account
// of their own: beyond the allowance they take turns, and none is refused. Also where each
// session holds a lock that all share while it runs, which the hash and the wait for a turn
// leave (as the demo does on one SQLite connection).
TEST_F(Throttle, CorrectSignInsAtOnceFromOneAddressAreNeverRefused) {
  constexpr int kPeople = 16, kSignIns = 10;
  std::vector<TOwned<TComponent>> owners;
  std::vector<TkavSecurityManager*> managers;
  std::recursive_mutex sessionLock;
  bool sharedLock = false;
  for (int i = 0; i < kPeople; ++i) {
    db.AddUser("person" + IntToStr(i), "right");
    owners.emplace_back(new TComponent(nullptr));
    managers.push_back(db.Open(owners.back().get())->SecurityManager());
    UseClock(managers.back());
    managers.back()->SetPasswordWorkRunner([&](const std::function<void()>& work) {
      if (!sharedLock) return work();
      sessionLock.unlock();
      work();
      sessionLock.lock();
    });
  }
  for (bool shared : {false, true}) {
    sharedLock = shared;
    SCOPED_TRACE(sharedLock ? "a lock all sessions share" : "no lock");
    std::latch start(kPeople);
    std::atomic<int> signedIn = 0;
    std::vector<std::thread> people;
    for (int i = 0; i < kPeople; ++i)
      people.emplace_back([&, i] {
        start.arrive_and_wait();
        for (int k = 0; k < kSignIns; ++k) {
          std::unique_lock session(sessionLock, std::defer_lock);
          if (sharedLock) session.lock();
          try {
            signedIn += managers[i]->SignIn("person" + IntToStr(i), "right", "192.0.2.7");
          } catch (const EkavSignInThrottled&) {
          }
        }
      });
    for (std::thread& t : people) t.join();
    EXPECT_EQ(signedIn, kPeople * kSignIns);
  }
}

// An attempt that the address holds up is not counted against the account either.
TEST_F(Throttle, AnAttemptHeldUpByItsAddressLeavesTheAccountsCount) {
  for (int i = 0; i < 11; ++i) EXPECT_EQ(WaitAfter("guess" + IntToStr(i), "192.0.2.7"), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WaitAfter("ann", "192.0.2.7"), 1);
  EXPECT_EQ(WaitAfter("ann", "198.51.100.1"), 0);
}

// The hash runs where the application says, other sessions writing meanwhile; a password
// changed or an account disabled in that time is what counts.
TEST_F(Throttle, AChangeMadeWhileThePasswordIsCheckedCounts) {
  struct TCase {
    const char* name;
    std::function<void(TkavSecurityManager*)> change;
  };
  const TCase cases[] = {
      {"password changed",
       [](TkavSecurityManager* other) {
         ASSERT_TRUE(other->SignIn("ann", "right"));
         other->ModifyPassword("new");
       }},
      {"disabled",
       [](TkavSecurityManager* other) {
         TkavUserBindary* users = other->UserBindary();
         ASSERT_TRUE(users->Locate("ann"));
         users->DataSet()->Edit();
         users->DataSet()->FieldByName("Enabled")->SetAsBoolean(false);
         users->DataSet()->Post();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSecurityDatabase fresh;
    fresh.AddUser("ann", "right");
    TkavSecurityManager* signing = fresh.Manager();
    TOwned<TComponent> owner(new TComponent(nullptr));
    TkavSecurityManager* other = fresh.Open(owner.get())->SecurityManager();
    bool changed = false;
    signing->SetPasswordWorkRunner([&](const std::function<void()>& work) {
      work();
      if (!std::exchange(changed, true)) c.change(other);
    });
    EXPECT_FALSE(signing->SignIn("ann", "right"));
    EXPECT_TRUE(changed);
  }
}

// Many reservations at once on the memory store count no more than the rule allows.
TEST(ThrottleStore, ReservationsMadeAtOnceStopAtTheAllowedCount) {
  TkavMemoryThrottleStore store;
  static constexpr int kThreads = 8, kAllowed = 100;
  std::latch start(kThreads);
  std::atomic<int> through = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < kAllowed; ++i)
        (void)store.Reserve("user:ann", 10, 0, 0, [&](const TkavAttempts& a) {
          bool allowed = a.Checking < kAllowed;
          through += allowed;
          return allowed;
        });
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(through, kAllowed);
  auto look = [](const TkavAttempts&) { return false; };
  EXPECT_EQ(store.Reserve("user:ann", 10, 0, 0, look).Checking, kAllowed);
}

}  // namespace kav
