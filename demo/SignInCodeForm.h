// The demo's second sign-in page, for users with a second step: the code from the
// authenticator app, or one of the recovery codes. The home page it signs in to waits unshown.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class THomeForm;

class TSignInCodeForm : public TIWAppForm {
 public:
  KAV_CLASS(TSignInCodeForm, TIWAppForm)

  explicit TSignInCodeForm(TComponent* owner);

  // The page shown once the code is accepted, whose manager has the code due.
  void SetHome(THomeForm* home);
  void Notification(TComponent* component, TOperation operation) override;

  void btVerifyClick(TObject* sender);
  // Back to the first page; the password is asked for again.
  void btCancelClick(TObject* sender);

  TIWEdit* edCode;
  TIWButton* btVerify;
  TIWButton* btCancel;
  TIWLabel* lbMessage;

 private:
  THomeForm* FHome = nullptr;
};

}  // namespace kav
