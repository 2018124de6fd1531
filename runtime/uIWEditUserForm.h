// TIWEditUserForm: the page that adds or edits one row of the users table through data-aware
// controls. The administration page puts the table in insert or edit state and binds the
// controls; OK posts the row, Cancel drops it.
#pragma once

#include "DataSource.h"
#include "IWAppForm.h"
#include "IWButton.h"
#include "IWDBCheckBox.h"
#include "IWDBEdit.h"
#include "IWDBLabel.h"
#include "IWLabel.h"
#include "uIWSecDlg.h"

class TIWEditUserForm : public TIWAppForm {
  KAV_CLASS(TIWEditUserForm, TIWAppForm)

  explicit TIWEditUserForm(TComponent* owner);

  // Fired after a successful post with the typed user name.
  TkavUserEvent& OnChange() { return FOnChange; }
  // Work factor for the hash of a new password.
  int PasswordCost = 5;

  void cbOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TDataSource* dsUsers;
  TIWDBEdit* edUserName;
  TIWDBEdit* edFullName;
  // Both password boxes are password prompts: they never write the column nor show what it
  // holds. A new password typed twice alike goes into the column as its hash.
  TIWDBEdit* edPassword;
  TIWDBEdit* edVerify;
  TIWDBLabel* lbAccessCount;
  TIWDBLabel* lbCreatedDate;
  TIWDBLabel* lbLastAccess;
  TIWDBCheckBox* cbEnabled;
  TIWLabel* lbMessage;
  TIWButton* cbOK;
  TIWButton* btCancel;

 private:
  TkavUserEvent FOnChange;
};

void RegisterIWEditUserForm();
