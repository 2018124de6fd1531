// Sign-in input is bounded before anything is done with it, and a flood of throttled attempts
// leaves a few audit entries, not one each.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
constexpr const char* kAddress = "192.0.2.9";

struct SignInBounds : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  int64_t now = 2'000'000;

  void SetUp() override {
    db.Security()->UseAuditTrail();
    m->SignInThrottle().SetClock([this] { return now; });
  }
  // What the trail holds, oldest first, as "action|object|after".
  std::vector<String> Entries() {
    std::vector<TkavAuditEntry> page = m->AuditTrail()->Store().Page({}, 0, 1000);
    std::vector<String> entries;
    for (auto it = page.rbegin(); it != page.rend(); ++it)
      entries.push_back(it->Action + "|" + it->Object + "|" + it->After);
    return entries;
  }
  std::vector<String> ThrottleSubjects() {
    std::vector<String> subjects;
    db.Security()->Connection()->Run(
        R"(SELECT Subject FROM "SignInThrottle" ORDER BY Subject)", {},
        [&](const TSQLiteStatement& row) { subjects.push_back(row.Column(0).AsString()); });
    return subjects;
  }
  // Whether an attempt was refused (false) or throttled (true).
  bool Throttled(const String& name, const String& password = "wrong") {
    try {
      EXPECT_FALSE(m->SignIn(name, password, kAddress));
      return false;
    } catch (const EkavSignInThrottled&) {
      return true;
    }
  }
  int64_t DatabaseBytes() {
    TOwned<TSQLiteConnection> c(new TSQLiteConnection(nullptr));
    c->SetDatabaseName(db.FileName());
    int64_t pages = 0, pageSize = 0;
    c->Run("PRAGMA page_count", {}, [&](const TSQLiteStatement& r) { pages = r.ColumnInteger(0); });
    c->Run("PRAGMA page_size", {},
           [&](const TSQLiteStatement& r) { pageSize = r.ColumnInteger(0); });
    return pages * pageSize;
  }
};

String Repeated(const String& piece, size_t times) {
  String out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}
}  // namespace

TEST_F(SignInBounds, AnOverlongNameOrPasswordIsRefusedAndKeptCut) {
  const String longest = Repeated("\xC3\xA9", 200);  // 200 characters of two bytes each
  db.AddUser(longest, "right");
  db.AddUser("ann", Repeated("p", kMaxPasswordBytes));
  const struct {
    String Name, Password;
    bool SignsIn;
    String Kept;  // in the trail and the throttle
  } cases[] = {
      {longest, "right", true, longest},
      {longest + "\xC3\xA9", "right", false, longest + kavCutMark},
      {Repeated("x", 900 * 1024), "right", false, Repeated("x", 200) + kavCutMark},
      {"ann", Repeated("p", kMaxPasswordBytes), true, "ann"},
      {"ann", Repeated("p", kMaxPasswordBytes + 1), false, "ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kept.substr(0, 20));
    size_t before = Entries().size();
    EXPECT_EQ(m->SignIn(c.Name, c.Password, kAddress), c.SignsIn);
    ASSERT_EQ(Entries().size(), before + 1);
    EXPECT_EQ(Entries().back(),
              String(c.SignsIn ? "sign-in" : "sign-in refused") + "|" + c.Kept + "|");
    m->SignOut();
  }
  EXPECT_EQ(ThrottleSubjects(), (std::vector<String>{"address:192.0.2.9", "user:ann",
                                                     "user:" + Repeated("x", 200) + kavCutMark,
                                                     "user:" + longest + kavCutMark}));
}

TEST_F(SignInBounds, TheCurrentPasswordCheckRefusesAnOverlongPassword) {
  db.AddUser("ann", "right");
  ASSERT_TRUE(m->SignIn("ann", "right"));
  EXPECT_FALSE(m->IsCurrentPassword(Repeated("p", kMaxPasswordBytes + 1)));
  EXPECT_TRUE(m->IsCurrentPassword("right"));
}

TEST_F(SignInBounds, AThrottledAccountIsRecordedOncePerDelayAndCountedWhenItEnds) {
  db.AddUser("ann", "right");
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(Throttled("ann"));  // the fourth starts a delay
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Throttled("ann"));
  now += 1;
  ASSERT_FALSE(Throttled("ann"));  // the next delay: 5 seconds
  ASSERT_TRUE(Throttled("ann"));
  ASSERT_TRUE(Throttled("ann"));
  now += 5;
  ASSERT_TRUE(m->SignIn("ann", "right", kAddress));
  std::vector<String> entries = Entries();
  const String refused = "sign-in refused|ann|";
  // After ann's addition and the four refusals:
  EXPECT_EQ(std::vector<String>(entries.begin() + 5, entries.end()),
            (std::vector<String>{
                refused + "Too many attempts. Try again in 1 second.",
                refused + "4 further attempts refused",
                refused,
                refused + "Too many attempts. Try again in 5 seconds.",
                refused + "1 further attempt refused",
                "sign-in|ann|",
            }));
}

// The flood of the report this guards against: 431 attempts with 900 KB names from one address
// in 15 seconds had added 416 MB.
TEST_F(SignInBounds, AFloodOfHugeNamesBarelyGrowsTheDatabase) {
  int64_t before = DatabaseBytes();
  const String filler = Repeated("n", 900 * 1024);
  int64_t start = now;
  for (int i = 0; i < 431; ++i) {
    now = start + i * 15 / 431;
    Throttled(IntToStr(i) + filler);  // every name another one
  }
  EXPECT_LE(DatabaseBytes() - before, 64 * 1024);
}

}  // namespace kav
