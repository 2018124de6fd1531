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
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByUser" ON "AuditTrail" ("UserName", "ID"))",
    R"(CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action", "ID"))",
};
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

void TkavSQLiteAuditStore::DeleteOlderThan(int64_t at) {
  FConnection->Run(R"(DELETE FROM "AuditTrail" WHERE "At" < ?1)", {at});
}

}  // namespace kav
