// The demo's first page: signing in. A wrong name or password gets one message that does not
// say which was wrong.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class TSignInForm : public TIWAppForm {
 public:
  KAV_CLASS(TSignInForm, TIWAppForm)

  explicit TSignInForm(TComponent* owner);

  void btSignInClick(TObject* sender);

  TIWEdit* edUserName;
  TIWEdit* edPassword;
  TIWButton* btSignIn;
  TIWLabel* lbMessage;
};

}  // namespace kav
