#include <kav/core-contract/ufrmPermissionsDlg.h>

namespace kav {

namespace {
struct TTableView {
  TkavBindary* Bindary;
  std::vector<String> KeyColumns;
};

// The six tables in the order the design-time editors open them.
std::vector<TTableView> TableViews(TkavSecurityManager* manager) {
  TkavUserBindary* users = manager->UserBindary();
  TkavUserAccessBindary* userPermissions = users->UserPermissions();
  TkavGroupBindary* groups = manager->GroupBindary();
  TkavGroupAccessBindary* groupPermissions = groups->GroupPermissions();
  TkavGroupMembershipBindary* membership = groups->GroupMembershipBindary();
  TkavPermissionBindary* permissions = manager->PermissionBindary();
  return {
      {users, {users->UserNameField(), users->FullNameField()}},
      {userPermissions, {userPermissions->UserNameField(), userPermissions->PermissionField()}},
      {groups, {groups->GroupNameField(), groups->GroupDescriptionField()}},
      {groupPermissions, {groupPermissions->GroupNameField(), groupPermissions->PermissionField()}},
      {membership, {membership->UserNameField(), membership->GroupNameField()}},
      {permissions, {permissions->PermissionNameField()}},
  };
}

// The row's key values, "alice, Alice Smith"; empty values are left out.
String RowText(TDataSet* table, const std::vector<String>& columns) {
  String text;
  for (const String& column : columns) {
    TField* field = table->FieldByName(column);
    if (field->IsNull() || field->AsString().empty()) continue;
    text += (text.empty() ? "" : ", ") + field->AsString();
  }
  return text;
}
}  // namespace

TfrmPermissionsDlg::TfrmPermissionsDlg(TComponent* owner) : TForm(owner) {
  SetName("frmPermissionsDlg");
  SetCaption("Permissions");
  SetClientWidth(480);
  SetClientHeight(400);
  SetPosition(poScreenCenter);
  FTables = new TTreeView(this);
  FTables->SetName("tvTables");
  FClose = new TButton(this);
  FClose->SetName("btnClose");
  FClose->SetCaption("Close");
  FClose->SetModalResult(mrOk);
  FClose->SetDefault(true);
}

void TfrmPermissionsDlg::SetSecurityManager(TkavSecurityManager* manager) {
  if (FSecurityManager) FSecurityManager->RemoveFreeNotification(this);
  FSecurityManager = manager;
  if (manager) manager->FreeNotification(this);
  FillTables();
}

void TfrmPermissionsDlg::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) {
    FSecurityManager = nullptr;
    FTables->Items().Clear();
  }
}

void TfrmPermissionsDlg::FillTables() {
  TTreeNodes& items = FTables->Items();
  items.Clear();
  if (!FSecurityManager) return;
  for (const TTableView& view : TableViews(FSecurityManager)) {
    TTreeNode* tableNode = items.AddChild(nullptr, view.Bindary->Path());
    TDataSet* table = view.Bindary->DataSet();
    if (!table || !table->Active()) continue;
    for (table->First(); !table->Eof(); table->Next())
      items.AddChild(tableNode, RowText(table, view.KeyColumns));
  }
  FTables->FullExpand();
}

}  // namespace kav
