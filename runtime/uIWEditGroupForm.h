// TIWEditGroupForm: the page that adds or edits one row of the groups table through two
// data-aware edits. OK posts the row, Cancel drops it.
#pragma once

#include "DataSource.h"
#include "IWAppForm.h"
#include "IWButton.h"
#include "IWDBEdit.h"
#include "uIWSecDlg.h"

class TIWEditGroupForm : public TIWAppForm {
  KAV_CLASS(TIWEditGroupForm, TIWAppForm)

  explicit TIWEditGroupForm(TComponent* owner);

  // Fired after a successful post with the typed group name.
  TkavGroupEvent& OnChange() { return FOnChange; }

  void cbOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TDataSource* dsGroups;
  TIWDBEdit* edGroupName;
  TIWDBEdit* edGroupDescription;
  TIWButton* cbOK;
  TIWButton* btCancel;

 private:
  TkavGroupEvent FOnChange;
};

void RegisterIWEditGroupForm();
