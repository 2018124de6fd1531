// The security tables in one SQLite file, with the default table and column names: the schema
// helper, and a component that wires a security manager to the six tables of a file.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/db/DataSource.h>
#include <kav/platform/db/SQLiteTable.h>

namespace kav {

// Creates the six tables and the audit trail's (uKavSQLiteAudit.h) when they are missing:
// primary keys; unique user, group and permission names; unique pairs in the three link tables.
// Also the second sign-in step's columns of the users table (added to an older file) and its
// recovery codes' table.
void CreateSecuritySchema(TSQLiteConnection* connection);

enum TkavSecurityTable {
  kavUsers,
  kavUserPermissions,
  kavGroups,
  kavGroupPermissions,
  kavGroupMembership,
  kavPermissions
};
constexpr int kavSecurityTableCount = 6;
const char* SecurityTableName(TkavSecurityTable table);
// The second sign-in step's recovery codes (uKavSecondStep.h), beside the six.
inline constexpr const char* kavRecoveryCodesTableName = "RecoveryCodes";

// Owns a connection to `databaseFile` (or uses a shared one), the six tables with their data
// sources, and a security manager bound to them. Tables are opened by OpenTables (or by the
// pages that use them).
class TkavSQLiteSecurity : public TComponent {
 public:
  KAV_CLASS(TkavSQLiteSecurity, TComponent)

  TkavSQLiteSecurity(TComponent* owner, const String& databaseFile);
  // On a connection that others use too, which must outlive this component; whoever shares it
  // keeps its users from running at the same time.
  TkavSQLiteSecurity(TComponent* owner, TSQLiteConnection* sharedConnection);

  TkavSecurityManager* SecurityManager() const { return FManager; }
  TSQLiteConnection* Connection() const { return FConnection; }
  TSQLiteTable* Table(TkavSecurityTable table) const { return FTables[table]; }
  // Opened by the second step when it needs it.
  TSQLiteTable* RecoveryCodeTable() const { return FRecoveryCodes; }
  void OpenTables();
  void CloseTables();
  // Records every change in the schema helper's audit table, on this connection.
  void UseAuditTrail();

 private:
  void AddManagerAndTables();
  void AddRecoveryCodeTable();

  TSQLiteConnection* FConnection;
  TSQLiteTable* FTables[kavSecurityTableCount];
  TkavSecurityManager* FManager;
  TSQLiteTable* FRecoveryCodes = nullptr;
};

}  // namespace kav
