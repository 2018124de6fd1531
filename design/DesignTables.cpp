#include "DesignTables.h"

namespace {
TDataSet* CheckedTable(const TkavBindary* bindary) {
  const String& path = bindary->Path();
  if (!bindary->DataSource())
    throw Exception("You must specify a DataSource for the SecurityManager's " + path + ".");
  if (!bindary->DataSet())
    throw Exception("You must specify a DataSet for the DataSource of the SecurityManager's " +
                    path + ".");
  return bindary->DataSet();
}
}  // namespace

std::vector<TDataSet*> CheckedSecurityTables(TkavSecurityManager* manager) {
  TkavUserBindary* users = manager->UserBindary();
  TkavGroupBindary* groups = manager->GroupBindary();
  std::vector<TDataSet*> tables;
  for (const TkavBindary* bindary : std::initializer_list<const TkavBindary*>{
           users, users->UserPermissions(), groups, groups->GroupPermissions(),
           groups->GroupMembershipBindary(), manager->PermissionBindary()})
    tables.push_back(CheckedTable(bindary));
  return tables;
}

TDataSet* CheckedPermissionTable(TkavFormPolicy* formPolicy) {
  TkavSecurityManager* manager = formPolicy->GetSecurityManager();
  if (!manager) throw Exception("You must specify a SecurityManager.");
  return CheckedTable(manager->PermissionBindary());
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
