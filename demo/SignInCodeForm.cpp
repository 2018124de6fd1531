#include "SignInCodeForm.h"

#include <kav/platform/iw/IWApplication.h>
#include "DemoControls.h"
#include "HomeForm.h"

namespace kav {

TSignInCodeForm::TSignInCodeForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("SignInCodeForm");
  SetTitle("Sign in: code");
  MakeHeader(this, "Sign in");
  MakeLabel(this, "lbPrompt", "Enter the 6-digit code from your authenticator app.", 16, 52);
  TIWLabel* lbCode = MakeLabel(this, "lbCode", "Code:", 16, 88);
  edCode = MakeControl<TIWEdit>(this, "edCode", 110, 84, 180, 22);
  lbCode->SetFocusControl(edCode);
  SetActiveControl(edCode);
  btVerify = MakeButton(this, "btVerify", "Verify", 110, 120);
  btVerify->SetDefault(true);
  btVerify->OnClick().Set([this](TObject* s) { btVerifyClick(s); }, "btVerifyClick");
  btCancel = MakeButton(this, "btCancel", "Cancel", 200, 120);
  btCancel->SetCancel(true);
  btCancel->OnClick().Set([this](TObject* s) { btCancelClick(s); }, "btCancelClick");
  MakeLabel(this, "lbRecovery", "Without your phone, type one of your recovery codes instead.", 16,
            160);
  lbMessage = MakeLabel(this, "lbMessage", "", 16, 192);
}

void TSignInCodeForm::SetHome(THomeForm* home) {
  ReferTo(FHome, home);
}

void TSignInCodeForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FHome) FHome = nullptr;
}

void TSignInCodeForm::btVerifyClick(TObject*) {
  String code = edCode->Text();
  edCode->SetText("");
  if (!FHome) return;
  try {
    if (!FHome->Manager()->CompleteSignIn(code)) {
      lbMessage->SetCaption("The code is not right.");
      return;
    }
  } catch (const EkavSignInThrottled& throttled) {
    lbMessage->SetCaption(throttled.what());
    return;
  }
  // A new session id at sign-in, so an id learnt before cannot ride the signed-in session.
  WebApplication()->ChangeSessionId();
  FHome->ShowSignedIn();
  Release();
}

void TSignInCodeForm::btCancelClick(TObject*) {
  if (FHome) FHome->Release();  // with its manager, which had the code due
  Release();
}

}  // namespace kav
