// The demo's data-aware page, read from its definition (DataForm.form.json): one person of a
// table in memory, edited in place; OK saves the row and keeps editing, Cancel goes back.
// Below, tabs with a tree and a radio group, so the page shows every kind of control.
#pragma once

#include "IWAppForm.h"
#include "IWButton.h"
#include "IWDBCheckBox.h"
#include "IWDBEdit.h"
#include "IWLabel.h"
#include "MemDataSet.h"

class TDataForm : public TIWAppForm {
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
