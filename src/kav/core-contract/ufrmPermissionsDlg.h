// TfrmPermissionsDlg: the core's desktop view of a security manager's six tables, shown while
// they are open. Each table is a top-level node of tvTables (named after its bindary's path) with
// one child per row showing the row's key columns; password hashes are never shown.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/TreeView.h>

namespace kav {

class TfrmPermissionsDlg : public TForm {
 public:
  KAV_CLASS(TfrmPermissionsDlg, TForm)

  // Created without owner and freed by its creator.
  explicit TfrmPermissionsDlg(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Set before the dialog is shown, with the tables open: fills tvTables from them (a table that
  // is not open shows no rows). Cleared, with the tree, when the manager is destroyed.
  void SetSecurityManager(TkavSecurityManager* manager);

  TTreeView* tvTables() const { return FTables; }
  TButton* btnClose() const { return FClose; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FillTables();

  TkavSecurityManager* FSecurityManager = nullptr;
  TTreeView* FTables;
  TButton* FClose;
};

}  // namespace kav
