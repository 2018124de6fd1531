#include <kav/core-contract/uKavSQLiteSecurity.h>

namespace kav {

namespace {
const char* const kTableNames[kavSecurityTableCount] = {
    "Users", "UserPermissions", "Groups", "GroupPermissions", "GroupMembership", "Permissions"};

const char* const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS "Users" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL UNIQUE,
         FullName TEXT,
         Password TEXT,
         AccessCount INTEGER NOT NULL DEFAULT 0,
         CreatedDate DATE,
         CreatedTime TIME,
         Enabled BOOLEAN NOT NULL DEFAULT 1,
         LastAccess DATE,
         LastAccessTime TIME))",
    R"(CREATE TABLE IF NOT EXISTS "UserPermissions" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (UserName, Permission)))",
    R"(CREATE TABLE IF NOT EXISTS "Groups" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL UNIQUE,
         Description TEXT))",
    R"(CREATE TABLE IF NOT EXISTS "GroupPermissions" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (GroupName, Permission)))",
    R"(CREATE TABLE IF NOT EXISTS "GroupMembership" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         GroupName TEXT NOT NULL,
         UNIQUE (UserName, GroupName)))",
    R"(CREATE TABLE IF NOT EXISTS "Permissions" (
         ID INTEGER PRIMARY KEY,
         Permission TEXT NOT NULL UNIQUE,
         Item TEXT,
         Action INTEGER,
         FormName TEXT))",
};
}  // namespace

const char* SecurityTableName(TkavSecurityTable table) {
  return kTableNames[table];
}

void CreateSecuritySchema(TSQLiteConnection* connection) {
  connection->StartTransaction();
  try {
    for (const char* sql : kSchema) connection->ExecSQL(sql);
    connection->Commit();
  } catch (...) {
    connection->Rollback();
    throw;
  }
}

TkavSQLiteSecurity::TkavSQLiteSecurity(TComponent* owner, const String& databaseFile)
    : TComponent(owner), FConnection(new TSQLiteConnection(this)) {
  FConnection->SetDatabaseName(databaseFile);
  FManager = new TkavSecurityManager(this);
  // The manager lists its bindaries in the order of TkavSecurityTable.
  std::vector<TkavBindary*> bindaries = FManager->Bindaries();
  for (int i = 0; i < kavSecurityTableCount; ++i) {
    FTables[i] = new TSQLiteTable(this);
    FTables[i]->SetConnection(FConnection);
    FTables[i]->SetTableName(kTableNames[i]);
    auto* source = new TDataSource(this);
    source->SetDataSet(FTables[i]);
    bindaries[i]->SetDataSource(source);
  }
}

void TkavSQLiteSecurity::OpenTables() {
  for (TSQLiteTable* table : FTables) table->Open();
}

void TkavSQLiteSecurity::CloseTables() {
  for (TSQLiteTable* table : FTables) table->Close();
}

}  // namespace kav
