// A signed-in user whose account is removed or disabled, by another administrator in another
// session, is signed out at the session's next request and told why.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/platform/iw/IWHtml.h>
#include "HostForm.h"

namespace kav {

namespace {
struct SignedInSession : ::testing::Test, TPageFixture {
  TOwned<TComponent> other{new TComponent(nullptr)};
  TkavSecurityManager* elsewhere = db.Open(other.get())->SecurityManager();

  void SetUp() override {
    db.AddUser("ann", "pw");
    db.AddUser("ben", "pw");
    client.Perform([&] { db.Manager()->SignIn("ann", "pw"); });
  }
};
}  // namespace

TEST_F(SignedInSession, EndsAtTheNextRequestOnceTheAccountIsGone) {
  const struct {
    const char* What;
    std::function<void(TDataSet*)> Change;  // on ann's row
    const char* Reason;
  } cases[] = {
      {"removed", [](TDataSet* users) { users->Delete(); },
       "Your account was removed, so you were signed out."},
      {"disabled",
       [](TDataSet* users) {
         users->Edit();
         users->FieldByName("Enabled")->SetAsBoolean(false);
         users->Post();
       },
       "Your account was disabled, so you were signed out."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TDataSet* users = elsewhere->UserBindary()->DataSet();
    ASSERT_TRUE(elsewhere->UserBindary()->Locate("ann"));
    c.Change(users);
    String id = client.Application().SessionId();
    EXPECT_EQ(client.Reload(), 200);
    EXPECT_FALSE(db.Manager()->SignedIn());
    EXPECT_NE(client.Application().SessionId(), id);
    EXPECT_EQ(client.Error(), HtmlEscape(c.Reason));
    EXPECT_EQ(client.Reload(), 200);  // said once
    EXPECT_EQ(client.Error(), "");
    if (!db.Manager()->UserBindary()->Locate("ann")) db.AddUser("ann", "pw");
    client.Perform([&] { db.Manager()->SignIn("ann", "pw"); });
  }
}

TEST_F(SignedInSession, ChangesToOtherAccountsLeaveItAlone) {
  ASSERT_TRUE(elsewhere->UserBindary()->Locate("ben"));
  elsewhere->UserBindary()->DataSet()->Delete();
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_TRUE(db.Manager()->SignedIn());
  EXPECT_EQ(client.Error(), "");
}

}  // namespace kav
