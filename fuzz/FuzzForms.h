// The forms a fuzzed session runs: one control of every kind with handlers that change the
// page, fail, open and release forms, end the session and change its id.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

class TFuzzForm : public TIWAppForm {
 public:
  KAV_CLASS(TFuzzForm, TIWAppForm)

  explicit TFuzzForm(TComponent* owner);
  TIWRegion* rgTop;
  TIWLabel* lbEcho;
  TIWEdit* edName;       // its key-up echoes it into lbEcho
  TIWEdit* edCode;       // read-only
  TIWEdit* edSecret;     // password prompt
  TIWTreeView* tvItems;  // a click selects the item and adds a child; a second click frees it
  TIWTabControl* tcPages;
  TIWTabPage* tpFirst;
  TIWTabPage* tpHidden;
  TIWRadioGroup* rgChoice;
  TIWButton* btEcho;  // inside tpFirst
  TIWButton* btFail;
  TIWButton* btOpen;
  TIWButton* btClose;
  TIWButton* btQuit;
  TIWButton* btSignIn;
  TIWButton* btHide;  // hides and shows rgTop
};

class TFuzzSecondForm : public TIWAppForm {
 public:
  KAV_CLASS(TFuzzSecondForm, TIWAppForm)

  explicit TFuzzSecondForm(TComponent* owner);
  TIWButton* btBack;
};

// Registers the web layer and both forms; TFuzzForm is the main form. Repeating it changes
// nothing.
void UseFuzzForms();

}  // namespace kav
