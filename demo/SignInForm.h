// The demo's first page: signing in. A wrong name or password gets one message that does not
// say which was wrong.
#pragma once

#include "IWAppForm.h"
#include "IWButton.h"
#include "IWEdit.h"
#include "IWLabel.h"

class TSignInForm : public TIWAppForm {
  KAV_CLASS(TSignInForm, TIWAppForm)

  explicit TSignInForm(TComponent* owner);

  void btSignInClick(TObject* sender);

  TIWEdit* edUserName;
  TIWEdit* edPassword;
  TIWButton* btSignIn;
  TIWLabel* lbMessage;
};
