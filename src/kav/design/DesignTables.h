// The tables the design-time editors work on: the checks that they are bound (each failure
// raises EkavSecurityError with a message beginning "You must specify a"), and the rule that an
// editor opens a table only when it is closed and closes it again afterwards, also after a
// failure.
#pragma once

#include <vector>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

// The datasets of the manager's six bindaries, in the editors' order: users, user permissions,
// groups, group permissions, membership, permissions. Each bindary's DataSource is checked
// before its DataSet; the first one missing raises (CheckSecurityBindings).
std::vector<TDataSet*> CheckedSecurityTables(TkavSecurityManager* manager);

// The permission table of the form policy's security manager; checks, in order, the security
// manager, the PermissionBindary's DataSource and its DataSet.
TDataSet* CheckedPermissionTable(TkavFormPolicy* formPolicy);

// Notes which tables are open, opens them in order, and on destruction closes in the same order
// those that were closed. A table that fails to open leaves the ones opened before it closed
// again.
class TTablesOpenForEdit {
 public:
  explicit TTablesOpenForEdit(std::vector<TDataSet*> tables);
  ~TTablesOpenForEdit();
  TTablesOpenForEdit(const TTablesOpenForEdit&) = delete;
  TTablesOpenForEdit& operator=(const TTablesOpenForEdit&) = delete;

 private:
  void CloseThoseThatWereClosed();

  std::vector<TDataSet*> FTables;
  std::vector<bool> FWasOpen;
};

}  // namespace kav
