#include <kav/core-contract/uKavSQLiteAudit.h>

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

// The table's counter is kept under its name.
const char* const kReadCounts = R"(SELECT c.changes, a."Changes" FROM kav_change_counts c
    LEFT JOIN "AuditCounts" a ON a."TableName" = c.table_name WHERE c.table_name = ?1)";
// The usual case in one statement: the noted count moves on by the one write it saw.
const char* const kNoteOneMore = R"(UPDATE "AuditCounts" SET "Changes" = "Changes" + 1
    WHERE "TableName" = ?1
      AND "Changes" + 1 = (SELECT changes FROM kav_change_counts WHERE table_name = ?1))";
}  // namespace

void CreateAuditSchema(TSQLiteConnection* connection) {
  for (const char* sql : kAuditSchema) connection->ExecSQL(sql);
}

TkavSQLiteAuditStore::TkavSQLiteAuditStore(TSQLiteConnection* connection)
    : TkavSqlAuditStoreOn('?', connection, kReadCounts) {}

// Otherwise (never noted, or someone else wrote too) the counts are read and noted anew.
TkavSqlAuditStore::TCounts TkavSQLiteAuditStore::NoteWrite(const String& key,
                                                           const TkavAuditEntry* first) {
  if (first) Append(*first);
  Run(kNoteOneMore, {key}, nullptr);
  if (FConnection->Changes() == 1) return {};
  TCounts counts = ReadCounts(key);
  if (counts.Now) NoteCount(key, *counts.Now);
  return counts;
}

// A file whose tables were never opened has no counters yet: nothing to compare.
bool TkavSQLiteAuditStore::HasCounters() {
  bool found = false;
  Run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kav_change_counts'", {},
      [&](const TRow&) { found = true; });
  return found;
}

}  // namespace kav
