// The host's units driven in-process: the About dialog's links through an injected opener, and
// a person asked before unsaved changes are dropped.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/design/DesignPackageInit.h>
#include <kav/design/uIWSecuReg.h>
#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/shell/LinkOpener.h>
#include "DesignCommands.h"
#include "DialogConsole.h"

namespace kav {

using testing::ElementsAre;
using testing::HasSubstr;

namespace {
struct TSessionRun {
  int ExitStatus;
  std::string Output;
};

class DesignConsole : public testing::Test {
 protected:
  void SetUp() override {
    InitializeDesignPackage();
    ClearRegistrations();
    Register();
    FPreviousStarter =
        SetProgramStarter([this](const std::vector<String>& args) { Started.push_back(args); });
  }
  void TearDown() override {
    SetProgramStarter(std::move(FPreviousStarter));
    SetModalHost(nullptr);
    ClearRegistrations();
  }

  // The sample form with the input as a person (interactive) or a script would type it; the
  // form file is never saved by these runs.
  TSessionRun Run(const std::string& input, bool interactive) {
    std::istringstream in(input);
    std::ostringstream out;
    TConsole console(in, out, interactive);
    SetModalHost([&console](TForm& form) { ShowModalInConsole(form, console); });
    TDesignSession session(KAV_SAMPLE_FORM);
    int status = TDesignCommands(session, console).Run();
    return {status, out.str()};
  }

  std::vector<std::vector<String>> Started;

 private:
  TProgramStarter FPreviousStarter;
};
}  // namespace

TEST_F(DesignConsole, TheAboutDialogShowsItsLinksAndOpensThemWithTheDesktopOpener) {
  TSessionRun run = Run("dialog SecurityManager1 Version\nopen Label5\nopen Label4\nok\n", false);
  EXPECT_THAT(run.Output, HasSubstr("--- TfrmAboutKavUtilities \"About Ostrel IW Security\""));
  EXPECT_THAT(run.Output, HasSubstr("labTitle: Ostrel IW Security 2.4.0.1\n"));
  EXPECT_THAT(run.Output, HasSubstr("Label1: https://www.example.com/  (link: open Label1)\n"));
  EXPECT_THAT(run.Output, HasSubstr("error: Label4 is no link"));
  EXPECT_THAT(run.Output, HasSubstr("--- TfrmAboutKavUtilities closed\n"));
  EXPECT_THAT(Started, ElementsAre(ElementsAre("xdg-open", "mailto:support@example.com")));
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;  // the About dialog changes nothing
}

TEST_F(DesignConsole, TabOffersTheWordsThatFitWhereTheCursorIs) {
  std::istringstream in;
  std::ostringstream out;
  TConsole console(in, out, true);
  TDesignSession session(KAV_SAMPLE_FORM);
  TDesignCommands commands(session, console);
  const struct {
    const char* Typed;
    std::vector<String> Offered;
  } cases[] = {
      {"de", {"delete"}},
      {"QU", {"quit"}},
      {"quit d", {"discard"}},
      {"add TkavIW",
       {"TkavIWSecurityDlg", "TkavIWChangePasswordDlg", "TkavIWFormPolicyDlg", "TkavIWAuditDlg",
        "TkavIWTwoFactorDlg"}},
      {"add TIWLabel lbNew rgn", {}},
      {"verb Form", {"FormPolicy1"}},
      {"props SecurityManager1.GroupBindary.",
       {"SecurityManager1.GroupBindary.GroupPermissions",
        "SecurityManager1.GroupBindary.GroupMembershipBindary"}},
      {"items IWFormPolicyDlg1.Ig", {"IWFormPolicyDlg1.IgnoreList"}},
      {"set btSave Ena", {"Enabled"}},
      {"set btSave Enabled ", {"False", "True"}},
      {"set btDelete OnClick btS", {"btSaveClick"}},
      {"set SecurityManager1.UserBindary DataSource dsUser", {"dsUsers", "dsUserPermissions"}},
      {"set \"unclosed", {}},
      {"# de", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(console.Completions(c.Typed), c.Offered) << c.Typed;
}

TEST_F(DesignConsole, APersonIsAskedBeforeUnsavedChangesAreDropped) {
  const struct {
    std::string Input;
    int Asked;
    int ExitStatus;
  } cases[] = {
      {"quit\n", 0, 0},
      {"set btDelete Enabled True\nquit\nn\nquit\nyes\n", 2, 0},
      {"set btDelete Enabled True\nquit\n", 1, 1},  // the input ends at the question
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TSessionRun run = Run(c.Input, true);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
    int asked = 0;
    for (size_t at = 0; (at = run.Output.find("Discard the unsaved changes", at)) != String::npos;
         ++at)
      ++asked;
    EXPECT_EQ(asked, c.Asked) << run.Output;
  }
}

}  // namespace kav
