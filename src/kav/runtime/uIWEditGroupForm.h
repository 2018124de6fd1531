// TIWEditGroupForm: the page that adds or edits one row of the groups table through two
// data-aware edits. OK posts the row, Cancel drops it.
#pragma once

#include <functional>

#include <kav/platform/db/DataSource.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/runtime/uIWSecDlg.h>

namespace kav {

class TIWEditGroupForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWEditGroupForm, TIWAppForm)

  explicit TIWEditGroupForm(TComponent* owner);

  // Fired after a successful post with the typed group name.
  TkavGroupEvent& OnChange() { return FOnChange; }
  // On: a post the database refuses is explained in words a person understands.
  bool ShowFeedback = false;
  // Runs at OK before anything is posted; raising refuses the post and keeps the page open.
  std::function<void()> CheckBeforePost;

  void cbOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TDataSource* dsGroups;
  TIWDBEdit* edGroupName;
  TIWDBEdit* edGroupDescription;
  TIWButton* cbOK;
  TIWButton* btCancel;

 protected:
  void BeforeDestruction() override;

 private:
  // The groups table, or EkavSecurityError when it was freed while the page was open.
  TDataSet* GroupsTable() const;
  TkavGroupEvent FOnChange;
};

void RegisterIWEditGroupForm();

}  // namespace kav
