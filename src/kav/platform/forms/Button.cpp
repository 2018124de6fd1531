#include <kav/platform/forms/Button.h>

namespace kav {

// The result goes first, so an OnClick handler can still overrule it (or keep the form open by
// setting mrNone).
void TButton::Click() {
  if (FModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TControl::Click();
}

}  // namespace kav
