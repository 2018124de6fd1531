// The held-back sign-ins: opened from the administration page, listing who must wait and until
// when, releasing one with an entry in the audit trail.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/runtime/uIWLockoutsForm.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

namespace {
struct LockoutsPage : ::testing::Test, TPageFixture {
  void SetUp() override {
    db.Security()->UseAuditTrail();
    db.AddUser("admin");
    db.AddUser("ann");
    m->SignInThrottle().SetClock([this] { return now; });
    Host()->SecurityDlg->SetSecurityManager(m);
  }
  void FailFourTimes(const String& user, const String& address) {
    for (int i = 0; i < 4; ++i) m->SignIn(user, "wrong", address);
  }
  void OpenAdministration() {
    ASSERT_TRUE(m->SignIn("admin", "secret"));
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");
  }
  TIWLockoutsForm* Page() const { return As<TIWLockoutsForm>(client.ActiveForm()); }
  int IndexOf(const String& start) const {
    TStrings* items = Page()->rgHolds->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Strings(i).starts_with(start)) return i;
    return -1;
  }

  TkavSecurityManager* m = db.Manager();
  int64_t now = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
};
}  // namespace

TEST_F(LockoutsPage, ListsWhoIsHeldBackAndReleasesOneWithAnAuditEntry) {
  FailFourTimes("ann", "192.0.2.1");
  FailFourTimes("<b>eve", "192.0.2.2");
  OpenAdministration();
  ASSERT_EQ(client.Click("btLockouts"), 200);
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWLockoutsForm");
  int ann = IndexOf("account ann: ");
  ASSERT_GE(ann, 0);
  EXPECT_EQ(Page()->rgHolds->Items()->Strings(ann),
            "account ann: 4 failures, held back from 2027-01-15 08:00:00 until 2027-01-15 "
            "08:00:01");
  EXPECT_GE(IndexOf("account &lt;b&gt;eve: "), 0);  // the items are markup: names escaped

  client.Type("rgHolds", IntToStr(ann));
  ASSERT_EQ(client.Click("btRelease"), 200);
  EXPECT_EQ(IndexOf("account ann: "), -1);
  EXPECT_EQ(Page()->lbMessage->Caption(), "Released account ann: it may sign in again at once.");
  std::vector<TkavAuditEntry> newest = m->AuditTrail()->Store().Page({}, 0, 1);
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].Action, kavAudit::SignInReleased);
  EXPECT_EQ(newest[0].Object, "account ann");
  EXPECT_EQ(newest[0].UserName, "admin");

  TOwned<TComponent> root(new TComponent(nullptr));
  TkavSecurityManager* anns = db.Open(root.get())->SecurityManager();
  anns->SignInThrottle().SetClock([this] { return now; });
  EXPECT_TRUE(anns->SignIn("ann", "secret", "192.0.2.1"));

  now += 1;  // eve's delay is over
  ASSERT_EQ(client.Click("btRefresh"), 200);
  EXPECT_EQ(Page()->rgHolds->Items()->Count(), 0);
  EXPECT_EQ(Page()->lbMessage->Caption(), "Nobody is held back.");
  EXPECT_FALSE(Page()->btRelease->Enabled());
  ASSERT_EQ(client.Click("btBack"), 200);
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");
}

TEST_F(LockoutsPage, AReleaseWithNothingChosenReleasesNothing) {
  FailFourTimes("ann", "192.0.2.1");
  OpenAdministration();
  ASSERT_EQ(client.Click("btLockouts"), 200);
  ASSERT_EQ(client.Click("btRelease"), 200);
  EXPECT_EQ(Page()->lbMessage->Caption(), "Choose what to release first.");
  EXPECT_GE(IndexOf("account ann: "), 0);
}

TEST_F(LockoutsPage, TheButtonIsThereOnlyWithShowLockouts) {
  for (bool show : {true, false}) {
    SCOPED_TRACE(show);
    Host()->SecurityDlg->SetShowLockouts(show);
    OpenAdministration();
    auto* page = As<TIWSecDlgForm>(client.ActiveForm());
    EXPECT_EQ(page->FindComponent("btLockouts") != nullptr, show);
    EXPECT_EQ(client.Html().find("id=\"btLockouts\"") != String::npos, show);
    client.Perform([&] { page->Release(); });
  }
}

}  // namespace kav
