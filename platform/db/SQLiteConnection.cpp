#include "SQLiteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#include "DataSet.h"

namespace {
constexpr int kBusyTimeoutMs = 5000;

// Distinguishes every opening of every connection, so a stamp from before a reopen never
// matches one taken after it.
int64_t NextOpenSerial() {
  static std::atomic<int64_t> serial{0};
  return ++serial;
}
}  // namespace

TSQLiteConnection::TSQLiteConnection(TComponent* owner) : TComponent(owner) {}

TSQLiteConnection::~TSQLiteConnection() {
  FStatements.clear();
  if (FDb) sqlite3_close_v2(FDb);
}

void TSQLiteConnection::BeforeDestruction() {
  Close();
  TComponent::BeforeDestruction();
}

void TSQLiteConnection::SetDatabaseName(const String& name) {
  if (name == FDatabaseName) return;
  Close();
  FDatabaseName = name;
}

void TSQLiteConnection::Open() {
  if (FDb) return;
  if (FDatabaseName.empty()) throw EDatabaseError("Missing DatabaseName");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(FDatabaseName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    String message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EDatabaseError("Cannot open database '" + FDatabaseName + "': " + message);
  }
  FDb = db;
  FOpenSerial = NextOpenSerial();
}

void TSQLiteConnection::Close() {
  std::vector<TDataSet*> clients = FClients;
  for (TDataSet* client : clients) client->Close();
  FStatements.clear();
  if (FDb) sqlite3_close_v2(FDb);
  FDb = nullptr;
}

// Not a write in itself, though SQLite does not count BEGIN IMMEDIATE as read-only.
void TSQLiteConnection::StartTransaction() {
  Statement("BEGIN IMMEDIATE").Run({});
}

void TSQLiteConnection::Commit() {
  Run("COMMIT", {});
}

// Tables may hold rows written inside the transaction; counting the rollback as a write makes
// them read the file again.
void TSQLiteConnection::Rollback() {
  Run("ROLLBACK", {});
  ++FWriteCount;
}

bool TSQLiteConnection::InTransaction() const {
  return FDb && !sqlite3_get_autocommit(FDb);
}

void TSQLiteConnection::ExecSQL(const String& sql, const std::vector<Variant>& params) {
  Open();
  TSQLiteStatement statement(FDb, sql);
  statement.Run(params);
  if (statement.Writes()) ++FWriteCount;
}

TSQLiteStatement& TSQLiteConnection::Statement(const String& sql) {
  Open();
  auto found = FStatements.find(sql);
  if (found != FStatements.end()) return *found->second;
  auto statement = std::make_unique<TSQLiteStatement>(FDb, sql);
  return *FStatements.emplace(sql, std::move(statement)).first->second;
}

void TSQLiteConnection::Run(const String& sql, const std::vector<Variant>& params,
                            const TSQLiteStatement::TRowReader& onRow) {
  TSQLiteStatement& statement = Statement(sql);
  statement.Run(params, onRow);
  if (statement.Writes()) ++FWriteCount;
}

TSQLiteDataStamp TSQLiteConnection::DataStamp() {
  int64_t dataVersion = 0;
  Statement("PRAGMA data_version").Run({}, [&](const TSQLiteStatement& row) {
    dataVersion = row.ColumnInteger(0);
  });
  return TSQLiteDataStamp{FOpenSerial, dataVersion, FWriteCount};
}

int64_t TSQLiteConnection::LastInsertRowId() const {
  return sqlite3_last_insert_rowid(FDb);
}

int64_t TSQLiteConnection::Changes() const {
  return sqlite3_changes64(FDb);
}

void TSQLiteConnection::AddClient(TDataSet* dataSet) {
  if (std::find(FClients.begin(), FClients.end(), dataSet) == FClients.end())
    FClients.push_back(dataSet);
}

void TSQLiteConnection::RemoveClient(TDataSet* dataSet) {
  std::erase(FClients, dataSet);
}
