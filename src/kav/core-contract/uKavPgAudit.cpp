#include <kav/core-contract/uKavPgAudit.h>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

namespace {
const String kIds = IntToStr(TkavSqlAuditStore::kIdsPerMillisecond);

const char* const kAuditSchema[] = {
    R"(CREATE SEQUENCE IF NOT EXISTS "AuditTrailSerial")",
    R"(CREATE TABLE IF NOT EXISTS "AuditTrail" (
         "ID" BIGINT PRIMARY KEY,
         "At" BIGINT NOT NULL,
         "UserName" TEXT NOT NULL,
         "ClientAddress" TEXT NOT NULL,
         "Action" TEXT NOT NULL,
         "Object" TEXT NOT NULL,
         "Before" TEXT NOT NULL,
         "After" TEXT NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByUser" ON "AuditTrail" ("UserName", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action", "ID"))",
};

// Connections write at once, so the serial comes from a sequence; it wraps within the
// millisecond only after a million entries.
const String kNewId = "$1::bigint * " + kIds + R"( + nextval('"AuditTrailSerial"') % )" + kIds;
const char* const kCounterRow = "table_id = to_regclass(quote_ident($1))";

bool Exists(TPgConnection* connection, const char* name) {
  bool found = false;
  connection->Run("SELECT to_regclass($1) IS NOT NULL", {name},
                  [&](const TPgRow& row) { found = row.Column(0).AsBoolean(); });
  return found;
}

// A database written before ids followed the time: ids renumbered in time order (the serial kept
// within the millisecond), the time index dropped and the others made anew; the noted counts
// moved from their own table to the counters' rows.
void UpgradeAuditLayout(TPgConnection* connection) {
  if (Exists(connection, R"("AuditTrailByAt")")) {
    connection->ExecSQL(R"(ALTER TABLE "AuditTrail" ALTER COLUMN "ID" DROP IDENTITY IF EXISTS)");
    connection->ExecSQL(R"(UPDATE "AuditTrail" SET "ID" = "At" * )" + kIds + R"( + "ID" % )" +
                        kIds);
    for (const char* index : {"AuditTrailByAt", "AuditTrailByUser", "AuditTrailByAction"})
      connection->ExecSQL(String(R"(DROP INDEX IF EXISTS ")") + index + "\"");
  }
  bool counters = Exists(connection, "kav_change_counts");
  if (counters) connection->ExecSQL("ALTER TABLE kav_change_counts ADD COLUMN IF NOT EXISTS noted bigint");
  if (!Exists(connection, R"("AuditCounts")")) return;
  if (counters)
    connection->ExecSQL(R"(UPDATE kav_change_counts c SET noted = a."Changes" FROM "AuditCounts" a
        WHERE c.table_id = to_regclass(quote_ident(a."TableName")))");
  connection->ExecSQL(R"(DROP TABLE "AuditCounts")");
}

// The note of a write's count, with `entry` as more of the statement.
String NoteWriteSql(const String& table, const String& entry) {
  String row = "table_id = to_regclass(quote_ident(" + table + "))";
  return "WITH counts AS (SELECT changes AS now, noted FROM kav_change_counts WHERE " + row +
         "), note AS (UPDATE kav_change_counts SET noted = changes WHERE " + row + ")" + entry +
         " SELECT now, noted FROM counts";
}

// A write's counts and its note in one statement: $1 is the table. The subqueries see the counts
// as they were before this statement.
String NoteWriteSql() {
  return NoteWriteSql("$1", "");
}

// The same with the write's first entry, $1 to $7, and the table as $8. A count that moved by
// more than this write's one is recorded here too, as a change by another program ($9) by
// nobody and from nowhere at the entry's time, so that nothing needs the answer.
String NoteWriteWithEntrySql(const String& insertEntry) {
  return NoteWriteSql("$8", ", entry AS (" + insertEntry + R"(),
    other_program AS (INSERT INTO "AuditTrail"
        ("ID", "At", "UserName", "ClientAddress", "Action", "Object", "Before", "After")
      SELECT )" + kNewId + R"(, $1::bigint, '', '', $9::text, $8, '', '' FROM counts
      WHERE noted IS NOT NULL AND noted <> now - 1))");
}

}  // namespace

void CreateAuditSchema(TPgConnection* connection) {
  UpgradeAuditLayout(connection);
  for (const char* sql : kAuditSchema) connection->ExecSQL(sql);
}

TkavPgAuditStore::TkavPgAuditStore(TPgConnection* connection)
    : TkavSqlAuditStoreOn('$', kNewId, kCounterRow, connection,
                          String("SELECT changes, noted FROM kav_change_counts WHERE ") +
                              kCounterRow + " FOR UPDATE"),
      FNoteWriteSql(NoteWriteSql()),
      FNoteWriteWithEntrySql(NoteWriteWithEntrySql(InsertEntrySql())) {}

// With an entry the statement goes with the write's COMMIT, a round trip less; its failure
// fails the write.
TkavSqlAuditStore::TCounts TkavPgAuditStore::NoteWrite(const String& key,
                                                       const TkavAuditEntry* first) {
  TCounts counts;
  if (!first) {
    Run(FNoteWriteSql, {key}, [&](const TRow& row) { counts = CountsOf(row); });
    return counts;
  }
  std::vector<Variant> params = AuditInsertParams(*first);
  params.push_back(key);
  params.push_back(kavAudit::ChangedByAnotherProgram);
  FConnection->RunWithNext(FNoteWriteWithEntrySql, params);
  return counts;
}

}  // namespace kav
