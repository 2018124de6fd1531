// The demo's first page: a greeting, a confirmed delete, a second page, a failing button and the
// pages of the richer controls and of partial updates.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>

namespace kav {

class TMainForm : public TIWAppForm {
 public:
  KAV_CLASS(TMainForm, TIWAppForm)

  explicit TMainForm(TComponent* owner);

  void btHelloClick(TObject* sender);
  void btDeleteClick(TObject* sender);
  void btDetailsClick(TObject* sender);
  void btFailClick(TObject* sender);
  void btControlsClick(TObject* sender);
  void btDataClick(TObject* sender);
  void btPatchesClick(TObject* sender);
  void btBackClick(TObject* sender);

  TIWRegion* rgHeader;
  TIWLabel* lbTitle;
  TIWLabel* lbName;
  TIWEdit* edName;
  TIWButton* btHello;
  TIWLabel* lbGreeting;
  TIWButton* btDelete;
  TIWButton* btDetails;
  TIWButton* btFail;
  TIWButton* btControls;
  TIWButton* btData;
  TIWButton* btPatches;
  TIWButton* btBack;
};

}  // namespace kav
