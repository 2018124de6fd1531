// The change-password page for the signed-in user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/core-contract/PasswordHash.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/Resources.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWChangePasswordForm.h>
#include "HostForm.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
struct ChangePassword : ::testing::Test, TPageFixture {
  void SetUp() override {
    db.AddUser("alice", "old");
    dlg = new TkavIWChangePasswordDlg(Host());
    dlg->SetSecurityManager(db.Manager());
    // The page as it is without a password policy: these tests choose short passwords.
    dlg->SetUsePasswordPolicy(false);
    ASSERT_TRUE(db.Manager()->SignIn("alice", "old"));
  }
  void Open() {
    client.Perform([&] { dlg->Execute(); });
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWChangePasswordForm");
  }
  int Submit(const char* current, const char* next, const char* confirmation) {
    client.Type("edCurrentPassword", current);
    client.Type("edNewPassword", next);
    client.Type("edConfirmPassword", confirmation);
    return client.Click("btOK");
  }
  String Message() const {
    return As<TIWChangePasswordForm>(client.ActiveForm())->lbMessage->Caption();
  }
  TkavIWChangePasswordDlg* dlg;
};

// The page as applications get it: the password policy on.
struct PolicyChangePassword : ChangePassword {
  void SetUp() override {
    ChangePassword::SetUp();
    dlg->SetUsePasswordPolicy(true);
    db.Append(kavUsers, {{"UserName", "ann"},
                         {"FullName", "Ann Smith"},
                         {"Password", HashPassword(kTemporary, 1)},
                         {"Enabled", true},
                         {"MustChangePassword", true}});
  }
  static constexpr const char* kTemporary = "harbor-given-by-admin";
  static constexpr const char* kChosen = "sunflower-lantern-nine";
};
}  // namespace

TEST_F(ChangePassword, EachRefusalSaysWhichCheckFailed) {
  Open();
  struct {
    const char *current, *next, *confirmation, *message;
  } cases[] = {
      {"old", "new", "New", "The new password and its confirmation differ."},
      {"wrong", "new", "new", "The current password is not right."},
      {"OLD", "new", "new", "The current password is not right."},
  };
  for (auto& c : cases) {
    ASSERT_EQ(Submit(c.current, c.next, c.confirmation), 200);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWChangePasswordForm");
    EXPECT_EQ(Message(), c.message);
    EXPECT_THAT(client.Html(), Not(HasSubstr("\"new\"")));
  }
  EXPECT_TRUE(db.Manager()->IsCurrentPassword("old"));
  ASSERT_EQ(Submit("old", "new", "new"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_TRUE(db.Manager()->IsCurrentPassword("new"));
}

TEST_F(ChangePassword, ANewPasswordLongerThanTheHashTakesIsRefused) {
  Open();
  const String tooLong(kMaxPasswordBytes + 1, 'p');
  ASSERT_EQ(Submit("old", tooLong.c_str(), tooLong.c_str()), 200);
  EXPECT_EQ(Message(), "The new password is longer than 511 bytes.");
  EXPECT_TRUE(db.Manager()->IsCurrentPassword("old"));
  const String longest(kMaxPasswordBytes, 'p');
  ASSERT_EQ(Submit("old", longest.c_str(), longest.c_str()), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_TRUE(db.Manager()->IsCurrentPassword(longest));
}

TEST_F(ChangePassword, AnEmptyNewPasswordIsHandedOnUnchanged) {
  Open();
  ASSERT_EQ(Submit("old", "", ""), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_TRUE(db.Manager()->IsCurrentPassword(""));
}

TEST_F(ChangePassword, NobodySignedInChangesNothingAndSaysSo) {
  db.Manager()->SignOut();
  Open();
  ASSERT_EQ(Submit("old", "new", "new"), 200);
  EXPECT_EQ(Message(), "Nobody is signed in, so no password was changed.");
  EXPECT_TRUE(db.Manager()->SignIn("alice", "old"));
}

TEST_F(ChangePassword, CaptionsComeFromTheComponent) {
  dlg->SetTitleCaption("Passwort");
  dlg->SetCurrentPasswordCaption("");
  dlg->SetOKButtonCaption("");
  auto* layout = new TIWContainerLayout(Host());
  dlg->SetLayoutMgr(layout);
  Open();
  auto* page = As<TIWChangePasswordForm>(client.ActiveForm());
  EXPECT_EQ(page->LayoutMgr(), layout);
  for (TIWDBEdit* edit : {page->edCurrentPassword, page->edNewPassword, page->edConfirmPassword})
    EXPECT_EQ(edit->Text(), "") << edit->Name();
  const TResource* image = TIWServerInternalFiles::Find("/gfx/permission.gif");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Name, "IW_GFX_permission");
  EXPECT_EQ(page->Title(), "Passwort");
  EXPECT_EQ(page->lbCurrentPassword->Caption(), "");
  EXPECT_EQ(page->btOK->Caption(), "");
  EXPECT_EQ(page->lbNewPassword->Caption(), "New password:");
  EXPECT_EQ(page->lbConfirmPassword->Caption(), "Confirm password");
  EXPECT_EQ(page->lbFormPolicy->Caption(), "Change Password");
  EXPECT_EQ(dlg->ChangePasswordForm(), page);
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
}

// The component remembers the latest page only while that page lives.
TEST_F(ChangePassword, TheLatestPageIsForgottenWhenItGoes) {
  Open();
  TIWAppForm* first = client.ActiveForm();
  Open();
  EXPECT_NE(dlg->ChangePasswordForm(), first);
  EXPECT_EQ(dlg->ChangePasswordForm(), client.ActiveForm());
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(dlg->ChangePasswordForm(), nullptr);
  EXPECT_EQ(client.ActiveForm(), first);
  Open();
  ASSERT_EQ(Submit("old", "new", "new"), 200);
  EXPECT_EQ(dlg->ChangePasswordForm(), nullptr);
}

TEST_F(ChangePassword, WithoutAManagerExecuteRaisesAndShowsNothing) {
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* manager = new TkavSecurityManager(module.get());
  dlg->SetSecurityManager(manager);
  module.reset();
  EXPECT_EQ(dlg->SecurityManager(), nullptr);
  client.Perform([&] { dlg->Execute(); });
  EXPECT_EQ(client.Error(), "You must specify a Security Controller");
  EXPECT_EQ(client.Application().FormCount(), 1);
}

}  // namespace kav

namespace kav {

TEST_F(PolicyChangePassword, EachRuleOfThePolicyIsNamedAndChangesNothing) {
  ASSERT_TRUE(db.Manager()->SignIn("ann", kTemporary));
  Open();
  struct {
    const char *next, *message;
  } cases[] = {
      {"", "Choose a longer password: at least 12 characters."},
      {"a", "Choose a longer password: at least 12 characters."},
      {"password1234", "This password is too common; choose another."},
      {"qwertyuiop12", "This password is too easy to guess; try a few unrelated words."},
      {"blue-ann-smith-sky", "Choose a password without the user name or full name."},
      {kTemporary, "Choose a password other than your current one."},
  };
  for (auto& c : cases) {
    ASSERT_EQ(Submit(kTemporary, c.next, c.next), 200);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWChangePasswordForm") << c.next;
    EXPECT_EQ(Message(), c.message) << c.next;
  }
  EXPECT_TRUE(db.Manager()->IsCurrentPassword(kTemporary));
  ASSERT_EQ(Submit(kTemporary, kChosen, kChosen), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_TRUE(db.Manager()->IsCurrentPassword(kChosen));
}

// Signed in with a temporary password, the user stays on the page until a new one is chosen.
TEST_F(PolicyChangePassword, ATemporaryPasswordHoldsTheSessionOnThePageUntilChanged) {
  ASSERT_TRUE(db.Manager()->SignIn("ann", kTemporary));
  Open();
  auto* page = As<TIWChangePasswordForm>(client.ActiveForm());
  EXPECT_FALSE(page->btCancel->IsVisible());
  EXPECT_EQ(Message(), "Your password is temporary: choose a new one to go on.");
  EXPECT_EQ(client.Click("btCancel"), 404);  // not on the page it was rendered from
  // Whatever shows another page, the next request finds this one again.
  client.Perform([&] { Host()->Show(); });
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), page);
  ASSERT_EQ(Submit(kTemporary, kChosen, kChosen), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_FALSE(db.Manager()->MustChangePassword());
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
}

TEST_F(PolicyChangePassword, APasswordNotTemporaryHoldsNothing) {
  Open();  // alice, whose password is her own
  EXPECT_TRUE(As<TIWChangePasswordForm>(client.ActiveForm())->btCancel->IsVisible());
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
}

}  // namespace kav
