// The demo's second page, shown on top of the first; Back releases it.
#pragma once

#include "IWAppForm.h"
#include "IWButton.h"
#include "IWLabel.h"

class TDetailForm : public TIWAppForm {
  KAV_CLASS(TDetailForm, TIWAppForm)

  explicit TDetailForm(TComponent* owner);

  void btBackClick(TObject* sender);

  TIWLabel* lbWho;
  TIWButton* btBack;
};
