// The audit trail's page: newest first, a page at a time, through the filters.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/runtime/uIWAuditDlg.h>
#include <kav/runtime/uIWAuditForm.h>
#include "HostForm.h"

namespace kav {

namespace {
// 2027-01-15 08:00:00 UTC.
constexpr int64_t kStart = 1'800'000'000'000;
constexpr int64_t kHour = 60 * 60 * 1000;

struct AuditPage : ::testing::Test, TPageFixture {
  void SetUp() override {
    db.Security()->UseAuditTrail();
    trail = db.Manager()->AuditTrail();
    trail->SetClock([this] { return now; });
    db.AddUser("admin");
    db.AddUser("alice");
    dlg = new TkavIWAuditDlg(Host());
    dlg->SetSecurityManager(db.Manager());
  }
  // 45 entries an hour apart, alternating between two actions; the first by nobody.
  void Record45() {
    for (int i = 0; i < 45; ++i) {
      now = kStart + i * kHour;
      trail->Record(i % 3 ? kavAudit::MemberAdded : kavAudit::UserAdded, "item " + IntToStr(i));
    }
  }
  void Open() {
    client.Perform([&] { dlg->Execute(); });
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWAuditForm");
  }
  TIWAuditForm* Page() const { return As<TIWAuditForm>(client.ActiveForm()); }
  // The objects of the lines shown: the fifth of the columns a line's double spaces part.
  std::vector<String> Shown() const {
    std::vector<String> objects;
    for (TIWLabel* line : Page()->lbEntries) {
      String text = line->Caption() + "  ";
      if (text.size() == 2) continue;
      size_t at = 0;
      for (int column = 0; column < 4; ++column) at = text.find("  ", at) + 2;
      objects.push_back(text.substr(at, text.find("  ", at) - at));
    }
    return objects;
  }
  std::vector<String> Items(int newest, int oldest, int step = 1) const {
    std::vector<String> items;
    for (int i = newest; i >= oldest; i -= step) items.push_back("item " + IntToStr(i));
    return items;
  }

  TkavAuditTrail* trail = nullptr;
  TkavIWAuditDlg* dlg = nullptr;
  int64_t now = kStart - 10 * kHour;
};
}  // namespace

TEST_F(AuditPage, ShowsTheNewestFirstAndPagesBothWays) {
  Record45();
  Open();
  EXPECT_EQ(Shown(), Items(44, 25));
  EXPECT_FALSE(Page()->btNewer->Enabled());
  ASSERT_EQ(client.Click("btOlder"), 200);
  EXPECT_EQ(Shown(), Items(24, 5));
  ASSERT_EQ(client.Click("btOlder"), 200);
  // The last five items, then the two users the fixture added before them.
  std::vector<String> last = Items(4, 0);
  last.insert(last.end(), {"alice", "admin"});
  EXPECT_EQ(Shown(), last);
  EXPECT_FALSE(Page()->btOlder->Enabled());
  ASSERT_EQ(client.Click("btNewer"), 200);
  EXPECT_EQ(Shown(), Items(24, 5));
  EXPECT_TRUE(Page()->btNewer->Enabled());
}

TEST_F(AuditPage, FiltersByUserActionAndDays) {
  Record45();
  now += kHour;
  ASSERT_TRUE(db.Manager()->SignIn("alice", "secret"));
  Open();
  struct {
    const char *user, *action, *from, *to;
    std::vector<String> shown;
  } cases[] = {
      {"alice", "", "", "", {"alice"}},  // the sign-in, by alice
      {"", kavAudit::UserAdded, "2027-01-16", "2027-01-16", Items(39, 18, 3)},
      {"", "", "2027-01-17", "", Items(44, 40)},  // and the sign-in, newest
      {"nobody", "", "", "", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(String(c.user) + "/" + c.action + "/" + c.from + "/" + c.to);
    client.Type("edUser", c.user);
    client.Type("edAction", c.action);
    client.Type("edFrom", c.from);
    client.Type("edTo", c.to);
    ASSERT_EQ(client.Click("btApply"), 200);
    std::vector<String> shown = Shown();
    if (String(c.from) == "2027-01-17") c.shown.insert(c.shown.begin(), "alice");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Page()->lbMessage->Caption(), shown.empty() ? "No entries." : "");
  }
  client.Type("edUser", "");
  client.Type("edFrom", "16.01.2027");
  ASSERT_EQ(client.Click("btApply"), 200);
  EXPECT_EQ(Page()->lbMessage->Caption(), "Write dates as YYYY-MM-DD: 16.01.2027");
}

// A name typed at sign-in is shown escaped, and so is an entry that reached the table with a
// bidirectional override or a line break another way (written by another program, or before
// names were escaped).
TEST_F(AuditPage, ShowsControlCharactersEscaped) {
  now = kStart;
  trail->Store().Append(
      TkavAuditEntry{0, now, "mallory\u202E", "", kavAudit::UserAdded, "x\ny", "", ""});
  ASSERT_FALSE(db.Manager()->SignIn("bob\u2066", "wrong"));
  Open();
  std::vector<String> lines;  // the newest two, after the time
  for (int i = 0; i < 2; ++i) lines.push_back(Page()->lbEntries[i]->Caption().substr(21));
  EXPECT_EQ(lines, (std::vector<String>{"-  -  sign-in refused  bob\\u2066",
                                        "mallory\\u202E  -  user added  x\\u000Ay"}));
}

TEST_F(AuditPage, OpensOnlyWithATrailAndThePermission) {
  dlg->SetRequiredPermission("Security administration");
  EXPECT_THROW(dlg->Execute(), EkavSecurityError);  // nobody signed in holds it
  db.AddPermission("Security administration");
  ASSERT_TRUE(
      db.Manager()->UserBindary()->UserPermissions()->Grant("admin", "Security administration"));
  ASSERT_TRUE(db.Manager()->SignIn("admin", "secret"));
  Open();
  EXPECT_NE(Page()->lbEntries[0]->Caption().find("sign-in  admin"), String::npos)
      << Page()->lbEntries[0]->Caption();
  ASSERT_EQ(client.Click("btClose"), 200);
  db.Manager()->SetAuditStore(nullptr);
  EXPECT_THROW(dlg->Execute(), EkavSecurityError);
}

}  // namespace kav
