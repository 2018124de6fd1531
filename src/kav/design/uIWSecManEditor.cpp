#include <kav/design/uIWSecManEditor.h>

#include <kav/core-contract/ufrmPermissionsDlg.h>
#include <kav/design/DesignTables.h>

namespace kav {

void TkavSecManEditor::Edit() {
  std::vector<TDataSet*> tables = CheckedSecurityTables(SecurityManager());
  TOwned<TfrmPermissionsDlg> dialog(new TfrmPermissionsDlg(nullptr));
  // Declared after the dialog, so the tables are closed before the dialog is freed.
  TTablesOpenForEdit open(std::move(tables));
  dialog->SetSecurityManager(SecurityManager());
  dialog->ShowModal();
}

void TkavSecManEditor::ExecuteVerb(int index) {
  CheckedSecurityTables(SecurityManager());
  if (index != 0) return;
  Edit();
  if (Designer()) Designer()->Modified();
}

String TkavSecManEditor::GetVerb(int index) {
  return index == 0 ? "Edit Permissions..." : String();
}

TkavSecurityManager* TkavSecManEditor::SecurityManager() const {
  return As<TkavSecurityManager>(Component());
}

}  // namespace kav
