// Device cookies: a browser that signed in to an account before keeps its own allowance, so a
// stranger guessing at the account cannot keep its owner out; the stranger is still slowed down,
// and a cookie that is forged, renewed away or made for another account gets nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <kav/core-contract/uKavDeviceCookie.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
struct DeviceCookies : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  int64_t now = 1'000'000;

  void SetUp() override {
    db.AddUser("ann", "right");
    db.AddUser("ben", "right");
    m->SignInThrottle().SetClock([this] { return now; });
  }
  // Signs in with `cookie` as the browser's device cookie; the outcome, with the cookie the
  // browser gets back in `cookie`.
  enum TOutcome { SignedIn, Refused, Throttled };
  TOutcome SignIn(const String& user, const String& password, String& cookie,
                  const String& address = "192.0.2.1") {
    m->SetDeviceCookie(cookie);
    try {
      if (!m->SignIn(user, password, address)) return Refused;
    } catch (const EkavSignInThrottled&) {
      return Throttled;
    }
    cookie = m->IssuedDeviceCookie();
    return SignedIn;
  }
  // From a browser without a device cookie.
  TOutcome SignInAnywhere(const String& user, const String& password,
                          const String& address = "192.0.2.1") {
    String none;
    return SignIn(user, password, none, address);
  }
  // A cookie for `user` from a browser that signed in before.
  String CookieOf(const String& user) {
    String cookie;
    EXPECT_EQ(SignIn(user, "right", cookie), SignedIn);
    EXPECT_FALSE(cookie.empty());
    return cookie;
  }
  // Guesses at `user` until the account's own count holds it back.
  void HoldBack(const String& user) {
    for (int i = 0; i < 4; ++i) SignInAnywhere(user, "wrong");
    ASSERT_EQ(SignInAnywhere(user, "right"), Throttled);
  }
};
}  // namespace

// Two guesses a second at ben for a minute, from one address or from a new one each time,
// while ben signs in from his own browser every five seconds.
TEST_F(DeviceCookies, TheOwnersBrowserGetsInWhileAStrangerGuessesAndTheStrangerIsStillSlowed) {
  for (bool rotating : {false, true}) {
    SCOPED_TRACE(rotating ? "rotating addresses" : "one address");
    String bens = CookieOf("ben");
    int strangerChecked = 0, strangerThrottled = 0;
    for (int halfSeconds = 0; halfSeconds < 120; ++halfSeconds) {
      if (halfSeconds % 2 == 0) ++now;
      String strangers;  // the stranger's browser never signed in as ben
      String address = rotating ? "198.51.100." + IntToStr(halfSeconds % 250) : "198.51.100.9";
      TOutcome guess = SignIn("ben", "guess" + IntToStr(halfSeconds), strangers, address);
      EXPECT_NE(guess, SignedIn);
      (guess == Throttled ? strangerThrottled : strangerChecked)++;
      if (halfSeconds % 10 == 9) {
        EXPECT_EQ(SignIn("ben", "right", bens, "192.0.2.1"), SignedIn) << "at " << halfSeconds;
      }
    }
    // Three free failures, then one check per delay (1, 5, 10, then 25 seconds).
    EXPECT_LE(strangerChecked, 8);
    EXPECT_GE(strangerThrottled, 110);
    now += 15 * 60 + 1;  // the next round starts from a forgotten count
  }
}

TEST_F(DeviceCookies, ACookieThatIsNotValidForTheAccountGetsNoAllowance) {
  String bens = CookieOf("ben");
  String anns = CookieOf("ann");
  String renewedAway = CookieOf("ben");
  struct Case {
    const char* name;
    std::function<String()> cookie;
  };
  const Case cases[] = {
      {"none", [] { return String(); }},
      {"not a cookie", [] { return String("garbage"); }},
      {"signature altered",
       [&] { return bens.substr(0, bens.size() - 1) + (bens.back() == '0' ? "1" : "0"); }},
      {"device id altered",
       [&] {
         return bens.substr(0, bens.find('.') + 1) + String(32, 'a') +
                bens.substr(bens.find('.') + 33);
       }},
      {"issued at another time",
       [&] {
         size_t dot = bens.find('.');
         return IntToStr(StrToInt(bens.substr(0, dot)) - 1) + bens.substr(dot);
       }},
      {"ann's, used for ben", [&] { return anns; }},
  };
  HoldBack("ben");
  for (const Case& c : cases) {
    String cookie = c.cookie();
    EXPECT_EQ(SignIn("ben", "right", cookie), Throttled) << c.name;
  }
  String valid = bens;
  EXPECT_EQ(SignIn("ben", "right", valid), SignedIn);

  // A new secret turns every cookie signed before away.
  HoldBack("ben");
  m->DeviceCookies()->RenewSecret();
  EXPECT_EQ(SignIn("ben", "right", renewedAway), Throttled);
}

TEST_F(DeviceCookies, ACookieIsRefusedOnceItsLifetimeHasPassed) {
  String bens = CookieOf("ben");
  HoldBack("ben");
  now += TkavDeviceCookies::kLifetime + 1;
  HoldBack("ben");  // the account's count was forgotten meanwhile
  EXPECT_EQ(SignIn("ben", "right", bens), Throttled);
}

TEST_F(DeviceCookies, ACookieFailingTooOftenIsHeldBackOnItsOwn) {
  String bens = CookieOf("ben");
  for (int i = 0; i < 4; ++i) {
    String cookie = bens;
    EXPECT_EQ(SignIn("ben", "wrong", cookie), Refused);
  }
  String cookie = bens;
  EXPECT_EQ(SignIn("ben", "right", cookie), Throttled);
  // Neither the account nor the address paid for the device's failures.
  EXPECT_EQ(SignInAnywhere("ben", "right"), SignedIn);
  now += 1;
  EXPECT_EQ(SignIn("ben", "right", cookie), SignedIn);
}

TEST_F(DeviceCookies, EveryServerOnTheDatabaseAcceptsTheOthersCookies) {
  String bens = CookieOf("ben");
  HoldBack("ben");
  TOwned<TComponent> root(new TComponent(nullptr));
  TkavSecurityManager* other = db.Open(root.get())->SecurityManager();
  other->SignInThrottle().SetClock([this] { return now; });
  other->SetDeviceCookie(bens);
  EXPECT_TRUE(other->SignIn("ben", "right", "192.0.2.1"));
}

// The secret is read and made on a connection of its own: the sessions' tables, on the
// security component's connection, are not made stale by a sign-in that writes none of them.
TEST_F(DeviceCookies, ReadingOrMakingTheSecretLeavesTheTablesConnectionUnwritten) {
  TSQLiteConnection* tables = db.Security()->Connection();
  int64_t writes = tables->DataStamp().WriteCount;
  // Well formed, so that it is checked against the secret, which is made for it.
  String forged = IntToStr(now) + "." + String(32, 'a') + "." + String(64, 'b');
  EXPECT_EQ(SignIn("ben", "wrong", forged), Refused);
  EXPECT_EQ(tables->DataStamp().WriteCount, writes);
  String cookie = CookieOf("ben");
  writes = tables->DataStamp().WriteCount;  // the sign-in counted its access
  EXPECT_EQ(SignIn("ben", "wrong", cookie), Refused);
  EXPECT_EQ(tables->DataStamp().WriteCount, writes);
}

TEST_F(DeviceCookies, TheHeldBackAreListedUntilTheirDelayEndsAndCanBeReleased) {
  String bens = CookieOf("ben");
  for (int i = 0; i < 4; ++i) SignInAnywhere("ann", "wrong", "192.0.2.5");
  for (int i = 0; i < 7; ++i) SignInAnywhere("guess" + IntToStr(i), "wrong", "192.0.2.5");
  for (int i = 0; i < 4; ++i) {
    String cookie = bens;
    SignIn("ben", "wrong", cookie);
  }
  TkavSignInThrottle& throttle = m->SignInThrottle();
  std::vector<TkavHold> holds = throttle.Holds();
  ASSERT_EQ(holds.size(), 3u);
  std::map<String, TkavHold> byKind;
  for (const TkavHold& hold : holds) byKind[throttle.DescribeSubject(hold.Subject).first] = hold;
  EXPECT_EQ(throttle.DescribeSubject(byKind["account"].Subject).second, "ann");
  EXPECT_EQ(throttle.DescribeSubject(byKind["address"].Subject).second, "192.0.2.5");
  EXPECT_EQ(throttle.DescribeSubject(byKind["device"].Subject).second, "ben");
  EXPECT_EQ(byKind["account"].Failures, 4);
  EXPECT_EQ(byKind["address"].Failures, 11);
  EXPECT_EQ(byKind["account"].Since, now);
  EXPECT_EQ(byKind["account"].Until, now + 1);

  throttle.Release(byKind["account"].Subject);
  EXPECT_EQ(SignInAnywhere("ann", "right", "198.51.100.1"), SignedIn);
  now += 1;
  EXPECT_TRUE(throttle.Holds().empty());
}

}  // namespace kav
