// The demo's data-aware page, read from its definition (DataForm.form.json): one person of a
// table in memory, edited in place; OK saves the row and keeps editing, Cancel goes back.
// Below, tabs with a tree and a radio group, so the page shows every kind of control.
#pragma once

#include <kav/platform/db/MemDataSet.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class TDataForm : public TIWAppForm {
 public:
  KAV_CLASS(TDataForm, TIWAppForm)

  explicit TDataForm(TComponent* owner);

  void DataFormCreate(TObject* sender);
  void cbOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TMemDataSet* People;
  TIWDBEdit* edUserName;
  TIWDBEdit* edPassword;
  TIWDBCheckBox* cbEnabled;
  TIWLabel* lbSaved;
};

}  // namespace kav
