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
         "After" TEXT NOT NULL,
         "ActorKey" TEXT NOT NULL DEFAULT '',
         "UserKey" TEXT NOT NULL DEFAULT '',
         "GroupKey" TEXT NOT NULL DEFAULT '',
         "PermissionKey" TEXT NOT NULL DEFAULT ''))",
    // The entries by a person, about a subject or of an action, each in time order.
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByActor" ON "AuditTrail" ("ActorKey", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutUser" ON "AuditTrail" ("UserKey", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutGroup" ON "AuditTrail" ("GroupKey", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailAboutPermission" ON "AuditTrail" ("PermissionKey", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action", "ID"))",
};

// Connections write at once, so the serial comes from a sequence; it wraps within the
// millisecond only after a million entries.
String NewIdSql(int64_t serialId) {
  return "$1::bigint * " + kIds + " + nextval(" + IntToStr(serialId) + "::oid::regclass) % " + kIds;
}

// The counter row of the table named by `placeholder` in the trail's schema.
String CounterRowSql(int64_t schemaId, const String& placeholder) {
  return "table_id = (SELECT c.oid FROM pg_catalog.pg_class c WHERE c.relnamespace = " +
         IntToStr(schemaId) + "::oid AND c.relname = " + placeholder + ")";
}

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
  bool oldCounts = Exists(connection, R"("AuditCounts")");
  if (Exists(connection, "kav_change_counts")) {
    connection->ExecSQL("ALTER TABLE kav_change_counts ADD COLUMN IF NOT EXISTS noted bigint");
    if (oldCounts)
      connection->ExecSQL(R"(UPDATE kav_change_counts c SET noted = a."Changes"
          FROM "AuditCounts" a WHERE c.table_id = to_regclass(quote_ident(a."TableName")))");
    // A table the trail never noted owes nothing from before.
    connection->ExecSQL("UPDATE kav_change_counts SET noted = changes WHERE noted IS NULL");
  }
  if (oldCounts) connection->ExecSQL(R"(DROP TABLE "AuditCounts")");
}

// A trail written before entries kept their keys: the keys added and filled from what the
// entries hold, the index of the name as typed given up for the folded one. lower() and upper()
// follow the database's locale; the keys fold A-Z only, as the trail folds them.
void UpgradeAuditKeys(TPgConnection* connection) {
  bool hasKeys = false;
  connection->Run(
      R"(SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass('"AuditTrail"')
         AND attname = 'ActorKey' AND NOT attisdropped)",
      {}, [&](const TPgRow&) { hasKeys = true; });
  if (hasKeys || !Exists(connection, R"("AuditTrail")")) return;
  for (const char* key : {"ActorKey", "UserKey", "GroupKey", "PermissionKey"})
    connection->ExecSQL(String(R"(ALTER TABLE "AuditTrail" ADD COLUMN ")") + key +
                        "\" TEXT NOT NULL DEFAULT ''");
  auto fold = [](const String& e) {
    return "translate(" + e + ", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')";
  };
  for (const String& sql : AuditKeyFillSql(R"("AuditTrail")", fold, "strpos"))
    connection->ExecSQL(sql);
  connection->ExecSQL(R"(DROP INDEX IF EXISTS "AuditTrailByUser")");
}

// A write of the trail's own moves the noted count on with the table's count, but only while
// nobody else wrote: a count another program moved leaves the noted one behind, for the next
// check to find. Finding it here would read the counter's row again in every write, a fifth of
// the write's time. $1 is the table, or the placeholder after the write's first entry.
String NoteOneMoreSql(const TkavPgAuditStore::TTrailSchema& schema, const String& table) {
  return "UPDATE " + schema.Quoted + "kav_change_counts SET noted = noted + 1 WHERE " +
         CounterRowSql(schema.Id, table) + " AND noted = changes - 1";
}

String NoteWriteWithEntrySql(const TkavPgAuditStore::TTrailSchema& schema,
                             const String& insertEntry) {
  return "WITH note AS (" + NoteOneMoreSql(schema, "$" + IntToStr(kAuditInsertParamCount + 1)) +
         ") " + insertEntry;
}

}  // namespace

// Found once along the search path, as a table finds its own when it opens; from then on every
// statement names it, so a later search path cannot lead them elsewhere.
TkavPgAuditStore::TTrailSchema TkavPgAuditStore::TrailSchemaOf(TPgConnection* connection) {
  TTrailSchema schema;
  connection->Run(
      R"(SELECT n.nspname::text, n.oid::int8, s.oid::int8 FROM pg_catalog.pg_class c
         JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
         JOIN pg_catalog.pg_class s ON s.relnamespace = n.oid AND s.relname = 'AuditTrailSerial'
         WHERE c.oid = to_regclass('"AuditTrail"'))",
      {}, [&](const TPgRow& row) {
        schema.Quoted = QuotedPgIdentifier(row.Column(0).AsString()) + ".";
        schema.Id = row.Column(1).AsInteger();
        schema.SerialId = row.Column(2).AsInteger();
      });
  if (schema.Quoted.empty())
    throw EDatabaseError("Table 'AuditTrail' not found (the schema helper makes it)");
  return schema;
}

void CreateAuditSchema(TPgConnection* connection) {
  UpgradeAuditLayout(connection);
  UpgradeAuditKeys(connection);
  for (const char* sql : kAuditSchema) connection->ExecSQL(sql);
}

TkavPgAuditStore::TkavPgAuditStore(TPgConnection* connection)
    : TkavPgAuditStore(connection, TrailSchemaOf(connection)) {}

TkavPgAuditStore::TkavPgAuditStore(TPgConnection* connection, const TTrailSchema& schema)
    : TkavSqlAuditStoreOn(
          '$', NewIdSql(schema.SerialId), CounterRowSql(schema.Id, "$1"), schema.Quoted, connection,
          "SELECT changes, noted FROM " + schema.Quoted + "kav_change_counts WHERE " +
              CounterRowSql(schema.Id, "$1") + " FOR UPDATE"),
      FNoteWriteSql(NoteOneMoreSql(schema, "$1")),
      FNoteWriteWithEntrySql(NoteWriteWithEntrySql(schema, InsertEntrySql())) {}

// The statement goes with the write's COMMIT, a round trip less; its failure fails the write.
TkavSqlAuditStore::TCounts TkavPgAuditStore::NoteWrite(const String& key,
                                                       const TkavAuditEntry* first) {
  if (!first) {
    FConnection->RunWithNext(FNoteWriteSql, {key});
    return {};
  }
  std::vector<Variant> params = AuditInsertParams(*first);
  params.push_back(key);
  FConnection->RunWithNext(FNoteWriteWithEntrySql, params);
  return {};
}

}  // namespace kav
