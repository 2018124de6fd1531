// Two small forms that the web layer's tests drive: a greeting form and a form shown on top.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>

namespace kav {

struct TTestCounters {
  int Clicks = 0;
  int Creates = 0;
  int Renders = 0;
};
// Counters of the current test; reset by each test's fixture.
TTestCounters& Counters();

class TGreetForm : public TIWAppForm {
 public:
  KAV_CLASS(TGreetForm, TIWAppForm)

  explicit TGreetForm(TComponent* owner);
  TIWRegion* rgMain;
  TIWLabel* lbHello;
  TIWEdit* edName;
  TIWEdit* edCode;    // read-only
  TIWEdit* edSecret;  // password prompt
  TIWButton* btGreet;
  TIWButton* btHidden;  // not visible
  TIWButton* btOff;     // disabled
  TIWButton* btInside;  // inside a region that a test may disable or hide
  TIWButton* btFail;    // its handler raises
  TIWButton* btOpen;    // shows a TSecondForm
  TIWButton* btClose;   // releases this form
  TIWButton* btQuit;    // terminates the session
  TIWButton* btSignIn;  // changes the session id
};

class TSecondForm : public TIWAppForm {
 public:
  KAV_CLASS(TSecondForm, TIWAppForm)

  explicit TSecondForm(TComponent* owner);
  TIWButton* btBack;
};

// Registers the two classes and makes TGreetForm the main form.
void UseTestForms();

}  // namespace kav
