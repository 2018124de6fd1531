#include <kav/core-contract/uKavSQLiteAudit.h>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

namespace {
const String kIds = IntToStr(TkavSqlAuditStore::kIdsPerMillisecond);

// The trail's table and the table of its newest entries have the same columns.
String EntryTable(const char* name) {
  return String(R"(CREATE TABLE IF NOT EXISTS ")") + name + R"(" (
         "ID" INTEGER PRIMARY KEY,
         "At" INTEGER NOT NULL,
         "UserName" TEXT NOT NULL,
         "ClientAddress" TEXT NOT NULL,
         "Action" TEXT NOT NULL,
         "Object" TEXT NOT NULL,
         "Before" TEXT NOT NULL,
         "After" TEXT NOT NULL,
         "ActorKey" TEXT NOT NULL DEFAULT '',
         "UserKey" TEXT NOT NULL DEFAULT '',
         "GroupKey" TEXT NOT NULL DEFAULT '',
         "PermissionKey" TEXT NOT NULL DEFAULT ''))";
}

const String kAuditSchema[] = {
    EntryTable("AuditTrail"),
    // The newest entries, moved into "AuditTrail" in batches: without indexes an entry adds one
    // page to its write's commit instead of three.
    EntryTable("AuditPending"),
    // An index holds the row's id after its key: the entries by a person, about a subject or
    // of an action in time order.
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByActor" ON "AuditTrail" ("ActorKey"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutUser" ON "AuditTrail" ("UserKey"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutGroup" ON "AuditTrail" ("GroupKey"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutPermission" ON "AuditTrail" ("PermissionKey"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action"))",
};

const String kInMillisecond =
    R"("ID" BETWEEN ?1 * )" + kIds + " AND ?1 * " + kIds + " + " + kIds + " - 1";
// Writes take the file's write lock, so the last id of the millisecond cannot be taken meanwhile.
const String kNewId = R"((SELECT coalesce(max(last) + 1, ?1 * )" + kIds +
                      R"() FROM (SELECT max("ID") AS last FROM "AuditTrail" WHERE )" +
                      kInMillisecond + R"( UNION ALL SELECT max("ID") FROM "AuditPending" WHERE )" +
                      kInMillisecond + "))";
// Every so many entries of a store it counts the pending ones, and moves them when there are
// enough: a move writes a few pages for many entries, and pages read the few left by scanning.
constexpr int kCountEvery = 16;
constexpr int64_t kMoveAt = 256;
const char* const kCounterRow = "table_name = ?1";
// The usual case: the noted count moves on by the one write it saw.
const char* const kNoteOneMore = R"(UPDATE kav_change_counts SET noted = noted + 1
    WHERE table_name = ?1 AND noted = changes - 1)";

bool InSchema(TSQLiteConnection* connection, const char* type, const char* name) {
  bool found = false;
  connection->Run("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2", {type, name},
                  [&](const TSQLiteStatement&) { found = true; });
  return found;
}

bool HasColumn(TSQLiteConnection* connection, const char* table, const char* column) {
  bool found = false;
  connection->Run("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", {table, column},
                  [&](const TSQLiteStatement&) { found = true; });
  return found;
}

// A file written before ids followed the time: ids renumbered in time order (the serial kept
// within the millisecond), the time index dropped and the others made anew; the noted counts
// moved from their own table to the counters' rows.
void UpgradeAuditLayout(TSQLiteConnection* connection) {
  if (InSchema(connection, "index", "AuditTrailByAt")) {
    connection->ExecSQL(R"(UPDATE "AuditTrail" SET "ID" = "At" * )" + kIds + R"( + "ID" % )" +
                        kIds);
    for (const char* index : {"AuditTrailByAt", "AuditTrailByUser", "AuditTrailByAction"})
      connection->ExecSQL(String(R"(DROP INDEX IF EXISTS ")") + index + "\"");
  }
  bool oldCounts = InSchema(connection, "table", "AuditCounts");
  if (InSchema(connection, "table", "kav_change_counts")) {
    if (!HasColumn(connection, "kav_change_counts", "noted"))
      connection->ExecSQL("ALTER TABLE kav_change_counts ADD COLUMN noted INTEGER");
    if (oldCounts)
      connection->ExecSQL(R"(UPDATE kav_change_counts SET noted =
          (SELECT "Changes" FROM "AuditCounts" WHERE "TableName" = table_name))");
    // A table the trail never noted owes nothing from before.
    connection->ExecSQL("UPDATE kav_change_counts SET noted = changes WHERE noted IS NULL");
  }
  if (oldCounts) connection->ExecSQL(R"(DROP TABLE "AuditCounts")");
}
}  // namespace

// A trail written before entries kept their keys: the keys added and filled from what the
// entries hold (who acted, and the subjects their action names in the object), the index of the
// name as typed given up for the folded one.
void UpgradeAuditKeys(TSQLiteConnection* connection) {
  for (const char* table : {"AuditTrail", "AuditPending"}) {
    if (!InSchema(connection, "table", table) || HasColumn(connection, table, "ActorKey")) continue;
    const String quoted = String("\"") + table + "\"";
    for (const char* key : {"ActorKey", "UserKey", "GroupKey", "PermissionKey"})
      connection->ExecSQL("ALTER TABLE " + quoted + " ADD COLUMN \"" + key +
                          "\" TEXT NOT NULL DEFAULT ''");
    for (const String& sql : AuditKeyFillSql(
             quoted, [](const String& e) { return "upper(" + e + ")"; }, "instr"))
      connection->ExecSQL(sql);
  }
  connection->ExecSQL(R"(DROP INDEX IF EXISTS "AuditTrailByUser")");
}

void CreateAuditSchema(TSQLiteConnection* connection) {
  UpgradeAuditLayout(connection);
  UpgradeAuditKeys(connection);
  for (const String& sql : kAuditSchema) connection->ExecSQL(sql);
}

TkavSQLiteAuditStore::TkavSQLiteAuditStore(TSQLiteConnection* connection)
    : TkavSqlAuditStoreOn(
          '?', kNewId, kCounterRow, String(), connection,
          String("SELECT changes, noted FROM kav_change_counts WHERE ") + kCounterRow,
          "AuditPending") {}

// Inside the write's transaction when a write's entry brought it about, so the move commits or
// is undone with the write.
void TkavSQLiteAuditStore::Appended() {
  if (++FAppended % kCountEvery != 0) return;
  int64_t pending = 0;
  Run(R"(SELECT count(*) FROM "AuditPending")", {},
      [&](const TRow& row) { pending = row[0].AsInteger(); });
  if (pending < kMoveAt) return;
  const String columns = String(R"("ID", )") + kAuditEntryColumns + ", " + kAuditKeyColumns;
  InTransaction([&] {
    Run(R"(INSERT INTO "AuditTrail" ()" + columns + ") SELECT " + columns +
            R"( FROM "AuditPending")",
        {}, nullptr);
    Run(R"(DELETE FROM "AuditPending")", {}, nullptr);
  });
}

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
  return InSchema(FConnection, "table", "kav_change_counts");
}

}  // namespace kav
