// "Sessions on this server": an administrator sees the signed-in sessions of the process and
// signs another one out; the end reaches that session at its next request, and the trail keeps
// who did it.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include <kav/runtime/uIWSessionsForm.h>
#include "HostForm.h"

namespace kav {

namespace {
struct SessionsPage : ::testing::Test, TPageFixture {
  TOwned<TComponent> other{new TComponent(nullptr)};
  TkavSecurityManager* annsManager = db.Open(other.get())->SecurityManager();
  TIWTestClient ann{controller};

  void SetUp() override {
    db.Security()->UseAuditTrail();
    db.AddUser("admin", "pw");
    db.AddUser("ann", "pw");
    client.Perform([&] { ASSERT_TRUE(db.Manager()->SignIn("admin", "pw")); });
    ASSERT_EQ(client.Reload(), 200);
    ASSERT_EQ(ann.Start(), 200);
    ann.Perform([&] { ASSERT_TRUE(annsManager->SignIn("ann", "pw")); });
    ASSERT_EQ(ann.Reload(), 200);
    Host()->SecurityDlg->SetSecurityManager(db.Manager());
  }
  void Open() {
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    ASSERT_EQ(client.Click("btSessions"), 200);
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWSessionsForm");
  }
  TIWSessionsForm* Page() const { return As<TIWSessionsForm>(client.ActiveForm()); }
  std::vector<String> Users() const {
    std::vector<String> users;
    for (int row = 0; row < Page()->grSessions->RowCount(); ++row)
      users.push_back(Page()->grSessions->Cell(row, TIWSessionsForm::colUser));
    return users;
  }
  // Chooses the session whose choice starts with `user`.
  void Choose(const String& user) {
    const TStrings* choices = Page()->cbSession->Items();
    for (int i = 0; i < choices->Count(); ++i)
      if (choices->Strings(i).starts_with(user + " from ")) client.Type("cbSession", IntToStr(i));
  }
};
}  // namespace

TEST_F(SessionsPage, ListsTheSignedInSessionsNewestFirstAndMarksOnesOwn) {
  Open();
  EXPECT_EQ(Users(), (std::vector<String>{"ann", "admin"}));
  EXPECT_EQ(Page()->grSessions->Cell(0, TIWSessionsForm::colClient),
            ann.Application().ClientAddress());
  EXPECT_TRUE(Page()->cbSession->Items()->Strings(1).ends_with(" (this session)"));
  EXPECT_FALSE(Page()->cbSession->Items()->Strings(0).ends_with(" (this session)"));
  EXPECT_FALSE(Page()->btNewer->Enabled());
  EXPECT_FALSE(Page()->btOlder->Enabled());
}

TEST_F(SessionsPage, SignsAnotherSessionOutAndRecordsIt) {
  Open();
  Choose("admin");
  ASSERT_EQ(client.Click("btSignOut"), 200);
  EXPECT_EQ(Page()->lbMessage->Caption(), "This is your own session: sign out from the home page.");
  EXPECT_EQ(Users(), (std::vector<String>{"ann", "admin"}));

  Choose("ann");
  ASSERT_EQ(client.Click("btSignOut"), 200);
  EXPECT_EQ(Page()->lbMessage->Caption(), "Signed out ann.");
  EXPECT_EQ(Users(), std::vector<String>{"admin"});
  TkavAuditFilter about;
  about.Subject = "ann";
  about.Action = kavAudit::SessionEnded;
  std::vector<TkavAuditEntry> entries = db.Manager()->AuditTrail()->Store().Page(about, 0, 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].UserName, "admin");
  EXPECT_EQ(entries[0].Object, "ann");

  // Ann's next request lands on a fresh page, signed out, saying why.
  EXPECT_TRUE(annsManager->SignedIn());
  ASSERT_EQ(ann.Reload(), 200);
  EXPECT_FALSE(annsManager->SignedIn());
  EXPECT_EQ(ann.Error(), TIWSessionsForm::kSignedOutReason);
  EXPECT_EQ(ann.Application().SignedInUser(), "");
}

TEST_F(SessionsPage, PagesThroughManySessions) {
  std::vector<std::unique_ptr<TIWTestClient>> others;
  for (int i = 0; i < TIWSessionsForm::kPageSize; ++i) {
    others.push_back(std::make_unique<TIWTestClient>(controller));
    TIWTestClient& other = *others.back();
    ASSERT_EQ(other.Start(), 200);
    other.Perform([&] { other.Application().SetSignedInUser("user" + IntToStr(i)); });
    ASSERT_EQ(other.Reload(), 200);
  }
  Open();
  ASSERT_EQ(Users().size(), static_cast<size_t>(TIWSessionsForm::kPageSize));
  EXPECT_EQ(Users().front(), "user" + IntToStr(TIWSessionsForm::kPageSize - 1));
  ASSERT_EQ(client.Click("btOlder"), 200);
  EXPECT_EQ(Users(), (std::vector<String>{"ann", "admin"}));
  ASSERT_EQ(client.Click("btNewer"), 200);
  EXPECT_EQ(Users().back(), "user0");
}

TEST_F(SessionsPage, WithoutTheSwitchThePageHasNoSessionsButton) {
  Host()->SecurityDlg->SetShowSessions(false);
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  EXPECT_EQ(As<TIWSecDlgForm>(client.ActiveForm())->btSessions, nullptr);
  EXPECT_EQ(client.Html().find("btSessions"), String::npos);
}

}  // namespace kav
