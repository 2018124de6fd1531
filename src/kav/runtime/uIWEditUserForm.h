// TIWEditUserForm: the page that adds or edits one row of the users table through data-aware
// controls. The administration page puts the table in insert or edit state and binds the
// controls; OK posts the row, Cancel drops it.
#pragma once

#include <functional>
#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/core-contract/uKavPasswordPolicy.h>
#include <kav/platform/db/DataSource.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWDBLabel.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>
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
  // Set: a new password must be accepted by it (password, user name, full name) to be saved.
  std::function<TkavPasswordVerdict(const String&, const String&, const String&)> CheckNewPassword;
  // Shows cbTemporaryPassword bound to `field` when the users table has that column.
  void OfferTemporaryPassword(const String& field);

  // Below the fields, read-only: the groups `user` is a member of and each permission they hold
  // with its reason, decided as HasPermission decides. Reads only that user's grants and
  // memberships and their groups' grants.
  void ShowUserPicture(TkavSecurityManager* manager, const String& user);
  TIWRegion* rgPicture = nullptr;
  TIWLabel* lbGroups = nullptr;
  std::vector<TIWLabel*> lbRights;  // one line per permission held, by name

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
  // Ticked: the user must choose a new password after the next sign-in.
  TIWDBCheckBox* cbTemporaryPassword;
  TIWLabel* lbMessage;
  TIWButton* cbOK;
  TIWButton* btCancel;

 protected:
  void BeforeDestruction() override;

 private:
  // The users table, or EkavSecurityError when it was freed while the page was open.
  TDataSet* UsersTable() const;
  // Why CheckNewPassword refuses `password` for the user `name`; empty when it may be saved.
  String PolicyRefusalOf(const String& password, const String& name) const;
  TkavUserEvent FOnChange;
  void AddSecondStepControls();
  TkavSecurityManager* FSecondStepManager = nullptr;
  bool FResetSecondStep = false;
};

void RegisterIWEditUserForm();

}  // namespace kav
