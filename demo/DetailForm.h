// The demo's second page, shown on top of the first; Back releases it.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class TDetailForm : public TIWAppForm {
 public:
  KAV_CLASS(TDetailForm, TIWAppForm)

  explicit TDetailForm(TComponent* owner);

  void btBackClick(TObject* sender);

  TIWLabel* lbWho;
  TIWButton* btBack;
};

}  // namespace kav
