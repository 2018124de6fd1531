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
  // The objects of the rows shown.
  std::vector<String> Shown() const {
    std::vector<String> objects;
    for (int row = 0; row < Page()->grEntries->RowCount(); ++row)
      objects.push_back(Page()->grEntries->Cell(row, TIWAuditForm::colAbout));
    return objects;
  }
  // A row's cells after the time, parted by two spaces.
  String Row(int row) const {
    String text;
    for (int column = TIWAuditForm::colUser; column <= TIWAuditForm::colDetails; ++column)
      text += (text.empty() ? "" : "  ") + Page()->grEntries->Cell(row, column);
    return text;
  }
  // Chooses `action` (as stored) in the list of actions by its words; "" chooses none.
  void ChooseAction(const String& action) {
    const TStrings* listed = Page()->cbAction->Items();
    int index = -1;
    for (int i = 0; i < listed->Count(); ++i)
      if (!action.empty() && listed->Strings(i) == AuditActionWords(action)) index = i;
    client.Type("cbAction", IntToStr(index));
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
    ChooseAction(c.action);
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

// The page finds what an entry is about, whatever the letter case typed, offers the trail's own
// actions in words, heads its columns and shows how dates are written.
TEST_F(AuditPage, FiltersByWhatAnEntryIsAboutAndOffersTheTrailsActionsInWords) {
  db.AddGroup("Staff");
  db.AddPermission("Reports");
  ASSERT_TRUE(db.Manager()->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  ASSERT_TRUE(db.Manager()->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  Open();
  const TStrings* actions = Page()->cbAction->Items();
  std::vector<String> offered;
  for (int i = 0; i < actions->Count(); ++i) offered.push_back(actions->Strings(i));
  EXPECT_EQ(offered,
            (std::vector<String>{"Added a group", "Added a permission", "Added a user",
                                 "Added a user to a group", "Granted a permission to a user"}));
  struct {
    const char *kind, *about, *action;
    std::vector<String> shown;
  } cases[] = {
      {"2", "REPORTS", "", {"alice: Reports", "Reports"}},
      {"1", "staff", "", {"alice: Staff", "Staff"}},
      {"0", "Staff", "", {}},
      {"0", "Alice", kavAudit::MemberAdded, {"alice: Staff"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.kind) + "/" + c.about);
    client.Type("cbAboutKind", c.kind);
    client.Type("edAbout", c.about);
    ChooseAction(c.action);
    ASSERT_EQ(client.Click("btApply"), 200);
    EXPECT_EQ(Shown(), c.shown);
  }
  // The chosen action stays chosen when the list is read again.
  EXPECT_EQ(Page()->cbAction->Items()->Strings(Page()->cbAction->ItemIndex()),
            "Added a user to a group");
  const String html = client.Html();
  EXPECT_NE(html.find("<thead><tr><th scope=\"col\">Time (UTC)</th><th scope=\"col\">User</th>"),
            String::npos);
  EXPECT_NE(html.find(">From (YYYY-MM-DD):</label>"), String::npos);
  EXPECT_NE(html.find("placeholder=\"YYYY-MM-DD\""), String::npos);
}

// A name typed at sign-in is shown escaped, and so is an entry that reached the table with a
// bidirectional override or a line break another way (written by another program, or before
// names were escaped).
TEST_F(AuditPage, ShowsControlCharactersEscaped) {
  now = kStart;
  trail->Store().Append(
      TkavAuditEntry{0, now, "mallory\u202E", "", kavAudit::UserAdded, "x\ny", "", "", {}, {}, {}});
  ASSERT_FALSE(db.Manager()->SignIn("bob\u2066", "wrong"));
  Open();
  std::vector<String> lines;  // the newest two, after the time
  for (int i = 0; i < 2; ++i) lines.push_back(Row(i));
  EXPECT_EQ(lines, (std::vector<String>{"-  -  Was refused sign-in  bob\\u2066  ",
                                        "mallory\\u202E  -  Added a user  x\\u000Ay  "}));
}

TEST_F(AuditPage, OpensOnlyWithATrailAndThePermission) {
  dlg->SetRequiredPermission("Security administration");
  EXPECT_THROW(dlg->Execute(), EkavSecurityError);  // nobody signed in holds it
  db.AddPermission("Security administration");
  ASSERT_TRUE(
      db.Manager()->UserBindary()->UserPermissions()->Grant("admin", "Security administration"));
  ASSERT_TRUE(db.Manager()->SignIn("admin", "secret"));
  Open();
  EXPECT_NE(Row(0).find("Signed in  admin"), String::npos) << Row(0);
  ASSERT_EQ(client.Click("btClose"), 200);
  db.Manager()->SetAuditStore(nullptr);
  EXPECT_THROW(dlg->Execute(), EkavSecurityError);
}

}  // namespace kav
