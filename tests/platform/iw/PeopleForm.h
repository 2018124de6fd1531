// A form read from its definition (fixtures/people.form.json): a header band, data-aware
// controls on a one-row people table held in edit state, and buttons in each state.
#pragma once

#include <kav/platform/db/MemDataSet.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWDBLabel.h>

namespace kav {

class TPeopleForm : public TIWAppForm {
 public:
  KAV_CLASS(TPeopleForm, TIWAppForm)

  explicit TPeopleForm(TComponent* owner);

  void PeopleFormCreate(TObject* sender);
  void PeopleFormRender(TObject* sender);
  void btSaveClick(TObject* sender);

  TMemDataSet* People;  // Name, Password, Visits (integer), Enabled (Boolean)
  TDataSource* dsPeople;
  TIWDBEdit* edName;
  TIWDBEdit* edPassword;
  TIWDBEdit* edVerify;
  TIWDBLabel* lbVisits;
  TIWDBCheckBox* cbEnabled;
  TIWButton* btSave;

  // What btSaveClick saw in the table when it ran, before it posted.
  String NameSeen;
  bool EnabledSeen = false;
  bool ControlsSeenAtCreate = false;
  int Renders = 0;
};

// Registers the form class and makes it the main form.
void UsePeopleForm();

}  // namespace kav
