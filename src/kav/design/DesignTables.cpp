#include <kav/design/DesignTables.h>

#include <kav/core-contract/uKavBindingChecks.h>

namespace kav {

std::vector<TDataSet*> CheckedSecurityTables(TkavSecurityManager* manager) {
  CheckSecurityBindings(manager);
  std::vector<TDataSet*> tables;
  for (const TkavBindary* bindary : manager->Bindaries()) tables.push_back(bindary->DataSet());
  return tables;
}

TDataSet* CheckedPermissionTable(TkavFormPolicy* formPolicy) {
  TkavSecurityManager* manager = formPolicy->GetSecurityManager();
  if (!manager) throw EkavSecurityError("You must specify a SecurityManager.");
  CheckBinding(manager->PermissionBindary());
  return manager->PermissionBindary()->DataSet();
}

TTablesOpenForEdit::TTablesOpenForEdit(std::vector<TDataSet*> tables) : FTables(std::move(tables)) {
  for (TDataSet* table : FTables) FWasOpen.push_back(table->Active());
  try {
    for (TDataSet* table : FTables) table->Open();
  } catch (...) {
    CloseThoseThatWereClosed();
    throw;
  }
}

TTablesOpenForEdit::~TTablesOpenForEdit() {
  CloseThoseThatWereClosed();
}

void TTablesOpenForEdit::CloseThoseThatWereClosed() {
  for (size_t i = 0; i < FTables.size(); ++i)
    if (!FWasOpen[i]) FTables[i]->Close();
}

}  // namespace kav
