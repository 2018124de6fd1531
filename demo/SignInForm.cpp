#include "SignInForm.h"

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/SecureWipe.h>
#include "DemoControls.h"
#include "DemoSecurity.h"
#include "HomeForm.h"
#include "SignInCodeForm.h"

namespace kav {

TSignInForm::TSignInForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("SignInForm");
  SetTitle("Sign in");
  MakeHeader(this, "Sign in");
  TIWLabel* lbUserName = MakeLabel(this, "lbUserName", "User name:", 16, 52);
  edUserName = MakeControl<TIWEdit>(this, "edUserName", 110, 48, 180, 22);
  lbUserName->SetFocusControl(edUserName);
  TIWLabel* lbPassword = MakeLabel(this, "lbPassword", "Password:", 16, 84);
  edPassword = MakeControl<TIWEdit>(this, "edPassword", 110, 80, 180, 22);
  edPassword->SetPasswordPrompt(true);
  lbPassword->SetFocusControl(edPassword);
  SetActiveControl(edUserName);
  btSignIn = MakeButton(this, "btSignIn", "Sign in", 110, 116);
  btSignIn->SetDefault(true);
  btSignIn->OnClick().Set([this](TObject* s) { btSignInClick(s); }, "btSignInClick");
  lbMessage = MakeLabel(this, "lbMessage", "", 16, 156);
  // Where to look on a first start; the password itself never reaches a page.
  String passwordFile = FirstAdministratorPasswordFileName();
  TIWLabel* lbFirstStart = MakeLabel(this, "lbFirstStart",
                                     "On the first start the password of admin, the first "
                                     "administrator, was written to the file " +
                                         passwordFile + " beside the database.",
                                     16, 188);
  lbFirstStart->SetVisible(!passwordFile.empty());
}

void TSignInForm::btSignInClick(TObject*) {
  String password = edPassword->Text();
  TWipeAtExit wipePassword(password);  // no plaintext copy left in freed memory
  edPassword->SetText("");
  auto* home = TIWAppForm::Create<THomeForm>();
  String refusal;
  try {
    TIWApplication* app = WebApplication();
    String client = app ? app->ClientAddress() : String();
    home->Manager()->SetClientAddress(client);  // the audit trail's entries carry it
    if (!home->Manager()->SignIn(edUserName->Text(), password, client) &&
        !home->Manager()->CodeDue())
      refusal = "The user name or the password is not right.";
  } catch (const EkavSignInThrottled& throttled) {
    refusal = throttled.what();
  }
  if (!refusal.empty()) {
    home->Release();
    lbMessage->SetCaption(refusal);
    return;
  }
  lbMessage->SetCaption("");
  if (home->Manager()->CodeDue()) {
    auto* codePage = TIWAppForm::Create<TSignInCodeForm>();
    codePage->SetHome(home);
    codePage->Show();
    return;
  }
  // A new session id at sign-in, so an id learnt before cannot ride the signed-in session.
  WebApplication()->ChangeSessionId();
  home->ShowSignedIn();
}

}  // namespace kav
