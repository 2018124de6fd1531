#include "TestForms.h"

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>

namespace kav {

TTestCounters& Counters() {
  static TTestCounters counters;
  return counters;
}

namespace {
template <class T>
T* Make(TIWAppForm* form, const char* name, TIWControl* parent = nullptr) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

TIWButton* MakeButton(TIWAppForm* form, const char* name, std::function<void()> onClick,
                      TIWControl* parent = nullptr) {
  auto* button = Make<TIWButton>(form, name, parent);
  button->SetCaption(name);
  button->OnClick().Set([onClick](TObject*) {
    ++Counters().Clicks;
    onClick();
  });
  return button;
}
}  // namespace

TGreetForm::TGreetForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("GreetForm");
  SetTitle("Greeting");
  OnCreate().Set([](TObject*) { ++Counters().Creates; });
  OnRender().Set([](TObject*) { ++Counters().Renders; });
  rgMain = Make<TIWRegion>(this, "rgMain");
  rgMain->SetColor(16311509);
  lbHello = Make<TIWLabel>(this, "lbHello", rgMain);
  lbHello->SetCaption("Who are you?");
  edName = Make<TIWEdit>(this, "edName");
  edCode = Make<TIWEdit>(this, "edCode");
  edCode->SetReadOnly(true);
  edCode->SetText("A-1");
  edSecret = Make<TIWEdit>(this, "edSecret");
  edSecret->SetPasswordPrompt(true);
  btGreet =
      MakeButton(this, "btGreet", [this] { lbHello->SetCaption("Hello, " + edName->Text()); });
  btHidden = MakeButton(this, "btHidden", [] {});
  btHidden->SetVisible(false);
  btOff = MakeButton(this, "btOff", [] {});
  btOff->SetEnabled(false);
  btInside = MakeButton(
      this, "btInside", [] {}, rgMain);
  btFail = MakeButton(this, "btFail", [] { throw Exception("<b>broken</b> & gone"); });
  btOpen = MakeButton(this, "btOpen", [] { TIWAppForm::Create<TSecondForm>()->Show(); });
  btClose = MakeButton(this, "btClose", [this] { Release(); });
  btQuit = MakeButton(this, "btQuit", [this] { WebApplication()->Terminate(); });
  btSignIn = MakeButton(this, "btSignIn", [this] { WebApplication()->ChangeSessionId(); });
}

TSecondForm::TSecondForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("SecondForm");
  SetTitle("Second");
  btBack = MakeButton(this, "btBack", [this] { Release(); });
}

void UseTestForms() {
  RegisterIw();
  RegisterClass<TGreetForm>();
  RegisterClass<TSecondForm>();
  TIWAppForm::SetAsMainForm<TGreetForm>();
  Counters() = TTestCounters();
}

}  // namespace kav
