// TIWEditUserForm: the page that adds or edits one row of the users table through data-aware
// controls. The administration page puts the table in insert or edit state and binds the
// controls; OK posts the row, Cancel drops it.
#pragma once

#include <functional>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/db/DataSource.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWDBLabel.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/runtime/uIWSecDlg.h>

namespace kav {

class TIWEditUserForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWEditUserForm, TIWAppForm)

  explicit TIWEditUserForm(TComponent* owner);

  // Fired after a successful post with the typed user name.
  TkavUserEvent& OnChange() { return FOnChange; }
  // Work factor for the hash of a new password.
  int PasswordCost = 5;
  // On: a post the database refuses is explained in words a person understands.
  bool ShowFeedback = false;
  // Runs at OK before anything is posted; raising refuses the post and keeps the page open.
  std::function<void()> CheckBeforePost;

  void cbOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  // The second sign-in step of the user being edited: whether there is one, and a button that
  // removes it when OK saves the row (audited by `manager`). Hidden until called.
  void ShowSecondStep(TkavSecurityManager* manager, const String& userName);
  void btResetSecondStepClick(TObject* sender);
  void Notification(TComponent* component, TOperation operation) override;
  TIWLabel* lbSecondStep;
  TIWButton* btResetSecondStep;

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

 protected:
  void BeforeDestruction() override;

 private:
  // The users table, or EkavSecurityError when it was freed while the page was open.
  TDataSet* UsersTable() const;
  TkavUserEvent FOnChange;
  void AddSecondStepControls();
  TkavSecurityManager* FSecondStepManager = nullptr;
  bool FResetSecondStep = false;
};

void RegisterIWEditUserForm();

}  // namespace kav
