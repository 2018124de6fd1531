#include <kav/platform/forms/Form.h>

#include <kav/platform/forms/Button.h>

namespace kav {

namespace {
TModalHost& CurrentModalHost() {
  static TModalHost host;
  return host;
}
}  // namespace

TModalHost SetModalHost(TModalHost host) {
  TModalHost previous = std::move(CurrentModalHost());
  CurrentModalHost() = std::move(host);
  return previous;
}

TForm::TForm(TComponent* owner) : TComponent(owner) {}

void TForm::Loaded() {
  if (!Designing()) FOnCreate(this);
}

TModalResult TForm::ShowModal() {
  if (FShowing) throw EInvalidOperation("Cannot make a visible window modal");
  // A copy: the host may install another host for a dialog it opens from this one.
  TModalHost host = CurrentModalHost();
  if (!host) throw EInvalidOperation("No modal host to show " + ClassName());
  FModalResult = mrNone;
  FShowing = true;
  struct ShowingReset {
    bool& showing;
    ~ShowingReset() { showing = false; }
  } reset{FShowing};
  host(*this);
  if (FModalResult == mrNone) FModalResult = mrCancel;
  return FModalResult;
}

void TForm::Close() {
  if (FShowing) FModalResult = mrCancel;
}

bool TForm::ClickDefaultButton() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<TButton*>(Components(i));
    if (button && button->Default() && button->Visible() && button->Enabled()) {
      button->Click();
      return true;
    }
  }
  return false;
}

}  // namespace kav
