// The page on which the signed-in user turns the second sign-in step on and off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavTotp.h>
#include <kav/runtime/uIWEditUserForm.h>
#include <kav/runtime/uIWQrCode.h>
#include <kav/runtime/uIWTwoFactorDlg.h>
#include <kav/runtime/uIWTwoFactorForm.h>
#include "HostForm.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// What zbarimg (Debian's zbar-tools, drawing SVG through rsvg-convert) reads in the SVG, as
// the app's camera would.
String DecodeQr(const String& svg) {
  TTempFolder folder;
  String file = folder.File("code.svg");
  std::ofstream(file) << svg;
  String command = "zbarimg --quiet --raw '" + file + "' 2>/dev/null";
  String text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "zbarimg did not start";
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

String Grouped4(const String& secret) {
  return secret.substr(0, 4) + " " + secret.substr(4, 4);
}

String SvgOf(const String& html) {
  size_t start = html.find("<svg");
  size_t end = html.find("</svg>", start);
  return start == String::npos || end == String::npos ? String()
                                                      : html.substr(start, end + 6 - start);
}

struct TwoFactorPage : ::testing::Test, TPageFixture {
  TkavSecurityManager* m = db.Manager();
  TkavIWTwoFactorDlg* dlg = nullptr;
  int64_t now = 1767225600;

  void SetUp() override {
    db.AddUser("alice", "pw");
    m->SignInThrottle().SetClock([this] { return now; });
    dlg = new TkavIWTwoFactorDlg(Host());
    dlg->SetSecurityManager(m);
    dlg->SetIssuer("Acme Orders");
    ASSERT_TRUE(m->SignIn("alice", "pw"));
  }
  TIWTwoFactorForm* Open() {
    client.Perform([&] { dlg->Execute(); });
    return Page();
  }
  TIWTwoFactorForm* Page() const { return dynamic_cast<TIWTwoFactorForm*>(client.ActiveForm()); }
  // The key as the page shows it, without its spaces.
  String ShownSecret() const {
    String shown = Page()->lbSecret->Caption().substr(String("Key: ").size());
    std::erase(shown, ' ');
    return shown;
  }
  int Submit(const String& button, const String& code) {
    client.Type("edCode", code);
    return client.Click(button);
  }
  String CodeOf(const String& secret) const {
    return TotpCode(Base32Decode(secret), TotpStep(now));
  }
};
}  // namespace

TEST(QrCode, DecodesBackToTheText) {
  for (const String& text :
       {TotpUri("Acme Orders", "ann", NewTotpSecret()), TotpUri("A", String(300, 'x'), "AB")})
    EXPECT_EQ(DecodeQr(QrCodeSvg(text)), text);
}

TEST_F(TwoFactorPage, TheQrCodeCarriesTheShownSecretWithIssuerAndAccount) {
  ASSERT_NE(Open(), nullptr);
  String secret = ShownSecret();
  EXPECT_EQ(Base32Decode(secret).size(), kavTotpSecretBytes);
  EXPECT_EQ(DecodeQr(SvgOf(client.Html())),
            "otpauth://totp/Acme%20Orders:alice?secret=" + secret +
                "&issuer=Acme%20Orders&algorithm=SHA1&digits=6&period=30");
  EXPECT_THAT(client.Html(), Not(HasSubstr("<script")));
}

TEST_F(TwoFactorPage, ACodeConfirmsTheSecretAndTheRecoveryCodesShowOnce) {
  ASSERT_NE(Open(), nullptr);
  String secret = ShownSecret();
  ASSERT_EQ(Submit("btConfirm", "000000"), 200);
  EXPECT_EQ(Page()->lbMessage->Caption(),
            "That code is not right. Type the code the app shows now.");
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));

  ASSERT_EQ(Submit("btConfirm", CodeOf(secret)), 200);
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));
  std::vector<String> shown;
  for (TIWLabel* label : Page()->lbRecoveryCodes) shown.push_back(label->Caption());
  EXPECT_THAT(shown,
              ::testing::Each(::testing::MatchesRegex("[A-Z2-7]{4}-[A-Z2-7]{4}-[A-Z2-7]{4}")));
  String html = client.Html() + client.Body();
  EXPECT_THAT(html, Not(HasSubstr(Grouped4(secret))));
  EXPECT_EQ(SvgOf(html), "");

  // Signing in again takes one of them once.
  m->SignOut();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->CompleteSignIn(shown[0]));
  client.Perform([&] { Page()->Release(); });
  Open();
  EXPECT_EQ(Page()->lbRecoveryCodes[0]->Caption(), "") << "never shown again";
  EXPECT_THAT(client.Html(), Not(HasSubstr(shown[1])));
}

TEST_F(TwoFactorPage, TurningOffAsksForACurrentCode) {
  String secret = NewTotpSecret();
  ASSERT_FALSE(m->EnrolSecondStep(secret, CodeOf(secret)).empty());
  now += kavTotpStepSeconds;
  TIWTwoFactorForm* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->btConfirm->Visible());
  EXPECT_EQ(SvgOf(client.Html()), "");
  ASSERT_EQ(Submit("btTurnOff", "000000"), 200);
  EXPECT_EQ(Page(), page);
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));
  ASSERT_EQ(Submit("btTurnOff", CodeOf(secret)), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
}

TEST_F(TwoFactorPage, ARequiredSecondStepHoldsTheSessionOnThePage) {
  db.AddPermission("Security administration");
  db.Append(kavUserPermissions, {{"UserName", "alice"}, {"Permission", "Security administration"}});
  m->RequireTwoFactorFor()->Add("Security administration");
  TIWTwoFactorForm* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->btClose->Visible());
  client.Perform([&] { Host()->Show(); });
  ASSERT_EQ(client.Reload(), 200);
  ASSERT_EQ(client.ActiveForm(), page) << "held on the page";

  ASSERT_EQ(Submit("btConfirm", CodeOf(ShownSecret())), 200);
  EXPECT_TRUE(page->btClose->Visible());
  ASSERT_EQ(client.Click("btClose"), 200);
  ASSERT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), Host()) << "let go once enrolled";
}

TEST_F(TwoFactorPage, ExecuteNeedsAManagerAndASignedInUser) {
  m->SignOut();
  EXPECT_THROW(dlg->Execute(), EkavSecurityError);
  dlg->SetSecurityManager(nullptr);
  try {
    dlg->Execute();
    FAIL();
  } catch (const EkavSecurityError& e) {
    EXPECT_STREQ(e.what(), "You must specify a Security Controller");
  }
}

// An administrator sees on the user's editing page whether there is a second step, and removes
// it with the row's OK; Cancel takes the removal back.
TEST_F(TwoFactorPage, TheUserEditingPageShowsAndResetsTheSecondStep) {
  db.Security()->UseAuditTrail();
  db.AddUser("bob", "pw");
  String secret = NewTotpSecret();
  ASSERT_FALSE(m->EnrolSecondStep(secret, CodeOf(secret)).empty());
  Host()->SecurityDlg->SetSecurityManager(m);
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  auto editUser = [&](int item) {
    EXPECT_EQ(client.ClickItem("tvUsers", item), 200);
    EXPECT_EQ(client.Click("btEditUser"), 200);
    return As<TIWEditUserForm>(client.ActiveForm());
  };
  TIWEditUserForm* page = editUser(0);  // alice
  EXPECT_EQ(page->lbSecondStep->Caption(), "Two-step sign-in: on");
  ASSERT_TRUE(page->btResetSecondStep->IsVisible());
  ASSERT_EQ(client.Click("btResetSecondStep"), 200);
  EXPECT_TRUE(m->SecondStep().Enrolled("alice")) << "not before OK";
  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));

  page = editUser(0);
  ASSERT_EQ(client.Click("btResetSecondStep"), 200);
  ASSERT_EQ(client.Click("cbOK"), 200);
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
  TkavAuditEntry newest = m->AuditTrail()->Store().Page({}, 0, 1).at(0);
  EXPECT_EQ(newest.Action, kavAudit::SecondStepReset);
  EXPECT_EQ(newest.Object, "alice");
  EXPECT_EQ(newest.UserName, "alice");  // the administrator signed in

  page = editUser(0);
  EXPECT_EQ(page->lbSecondStep->Caption(), "Two-step sign-in: off");
  EXPECT_FALSE(page->btResetSecondStep->IsVisible());
}

}  // namespace kav
