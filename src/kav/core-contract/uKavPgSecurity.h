// The security tables in a PostgreSQL database, with the default table and column names of the
// SQLite ones: the schema helper, and a component that wires a security manager to the six
// tables, so several web servers can share one set of tables.
//
//   TkavPgSecurity security(nullptr);
//   security.Connection()->SetHost("db.example");
//   security.Connection()->SetDatabaseName("security");
//   CreateSecuritySchema(security.Connection());
//   security.OpenTables();
#pragma once

#include <kav/core-contract/uKavSQLiteSecurity.h>
#include <kav/platform/db/PgTable.h>

namespace kav {

// Creates the six tables when they are missing, as the SQLite helper does (an integer primary
// key ID; unique user, group and permission names; unique pairs in the three link tables;
// names quoted, so their letter case is kept), with the change counters the tables need. Safe
// to run from several servers at once. The audit trail's table (uKavPgAudit.h) comes with them,
// and the second sign-in step's columns and recovery codes' table, added to an older database.
void CreateSecuritySchema(TPgConnection* connection);

// Owns a connection (its settings are the application's to set), the six tables with their
// data sources, and a security manager bound to them.
class TkavPgSecurity : public TComponent {
 public:
  KAV_CLASS(TkavPgSecurity, TComponent)

  explicit TkavPgSecurity(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FManager; }
  TPgConnection* Connection() const { return FConnection; }
  TPgTable* Table(TkavSecurityTable table) const { return FTables[table]; }
  // Opened by the second step when it needs it.
  TPgTable* RecoveryCodeTable() const { return FRecoveryCodes; }
  void OpenTables();
  void CloseTables();
  // Records every change in the schema helper's audit table, on this connection.
  void UseAuditTrail();

 private:
  void AddRecoveryCodeTable();

  TPgConnection* FConnection;
  TPgTable* FTables[kavSecurityTableCount];
  TkavSecurityManager* FManager;
  TPgTable* FRecoveryCodes = nullptr;
};

}  // namespace kav
