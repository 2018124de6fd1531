#include <kav/core-contract/uKavSQLiteAudit.h>

#include <optional>

#include <kav/platform/db/SQLiteTable.h>

namespace kav {

namespace {
const char* const kAuditSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS "AuditTrail" (
         "ID" INTEGER PRIMARY KEY,
         "At" INTEGER NOT NULL,
         "UserName" TEXT NOT NULL,
         "ClientAddress" TEXT NOT NULL,
         "Action" TEXT NOT NULL,
         "Object" TEXT NOT NULL,
         "Before" TEXT NOT NULL,
         "After" TEXT NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAt" ON "AuditTrail" ("At"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByUser" ON "AuditTrail" ("UserName", "At"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action", "At"))",
    R"(CREATE TABLE IF NOT EXISTS "AuditCounts" (
         "TableName" TEXT PRIMARY KEY,
         "Changes" INTEGER NOT NULL))",
};

const char* const kNoteCount = R"(INSERT INTO "AuditCounts" ("TableName", "Changes")
    SELECT table_name, changes FROM kav_change_counts WHERE table_name = ?1
    ON CONFLICT ("TableName") DO UPDATE SET "Changes" = excluded."Changes")";

String TableNameOf(TDataSet* table) {
  auto* sqlite = dynamic_cast<TSQLiteTable*>(table);
  return sqlite ? sqlite->TableName() : String();
}

std::optional<int64_t> CountOf(TSQLiteConnection& connection, const char* sql,
                               const String& table) {
  std::optional<int64_t> count;
  connection.Run(sql, {table}, [&](const TSQLiteStatement& row) { count = row.ColumnInteger(0); });
  return count;
}
}  // namespace

void CreateAuditSchema(TSQLiteConnection* connection) {
  for (const char* sql : kAuditSchema) connection->ExecSQL(sql);
}

// Inside the write's transaction when a table's hook calls it; otherwise a statement of its own.
void TkavSQLiteAuditStore::Append(const TkavAuditEntry& entry) {
  FConnection->Run(String(R"(INSERT INTO "AuditTrail" ()") + kAuditInsertColumns +
                       ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   AuditInsertParams(entry));
}

std::vector<TkavAuditEntry> TkavSQLiteAuditStore::Page(const TkavAuditFilter& filter,
                                                       int64_t beforeId, int count) {
  std::vector<Variant> params;
  String sql = AuditPageSql(filter, beforeId, count, '?', params);
  std::vector<TkavAuditEntry> entries;
  FConnection->Run(sql, params, [&](const TSQLiteStatement& row) {
    entries.push_back(TkavAuditEntry{row.ColumnInteger(0), row.ColumnInteger(1),
                                     row.Column(2).AsString(), row.Column(3).AsString(),
                                     row.Column(4).AsString(), row.Column(5).AsString(),
                                     row.Column(6).AsString(), row.Column(7).AsString()});
  });
  return entries;
}

void TkavSQLiteAuditStore::NoteOwnWrite(TDataSet* table) {
  String name = TableNameOf(table);
  if (!name.empty()) FConnection->Run(kNoteCount, {name});
}

// A file whose tables were never opened has no counters yet: nothing to compare.
void TkavSQLiteAuditStore::CheckForeignChanges(const std::vector<TDataSet*>& tables,
                                               const std::function<void(const String&)>& record) {
  if (!CountOf(*FConnection,
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
               "kav_change_counts")
           .value_or(0))
    return;
  FConnection->StartTransaction();
  try {
    for (TDataSet* table : tables) {
      String name = TableNameOf(table);
      if (name.empty()) continue;
      std::optional<int64_t> now = CountOf(
          *FConnection, "SELECT changes FROM kav_change_counts WHERE table_name = ?1", name);
      std::optional<int64_t> noted = CountOf(
          *FConnection, R"(SELECT "Changes" FROM "AuditCounts" WHERE "TableName" = ?1)", name);
      if (now && noted && *now != *noted) record(name);
      FConnection->Run(kNoteCount, {name});
    }
    FConnection->Commit();
  } catch (...) {
    if (FConnection->InTransaction()) FConnection->Rollback();
    throw;
  }
}

void TkavSQLiteAuditStore::DeleteOlderThan(int64_t at) {
  FConnection->Run(R"(DELETE FROM "AuditTrail" WHERE "At" < ?1)", {at});
}

}  // namespace kav
