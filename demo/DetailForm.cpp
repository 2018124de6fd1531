#include "DetailForm.h"

#include "DemoControls.h"

namespace kav {

TDetailForm::TDetailForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("DetailForm");
  SetTitle("Details");
  MakeHeader(this, "Details");
  lbWho = MakeLabel(this, "lbWho", "", 16, 52);
  btBack = MakeButton(this, "btBack", "Back", 16, 88);
  btBack->OnClick().Set([this](TObject* s) { btBackClick(s); }, "btBackClick");
}

void TDetailForm::btBackClick(TObject*) {
  Release();
}

}  // namespace kav
