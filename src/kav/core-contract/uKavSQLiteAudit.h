// The audit trail's tables in the SQLite security file (uKavSqlAuditStore.h).
#pragma once

#include <kav/core-contract/uKavSqlAuditStore.h>
#include <kav/platform/db/SQLiteConnection.h>
#include <kav/platform/db/SQLiteTable.h>

namespace kav {

// The tables and their indexes, when missing (the security schema helper runs it).
void CreateAuditSchema(TSQLiteConnection* connection);

class TkavSQLiteAuditStore : public TkavSqlAuditStoreOn<TSQLiteConnection, TSQLiteTable> {
 public:
  explicit TkavSQLiteAuditStore(TSQLiteConnection* connection);

 protected:
  TCounts NoteWrite(const String& key, const TkavAuditEntry* first) override;
  bool HasCounters() override;
  void Appended() override;

 private:
  int64_t FAppended = 0;
};

}  // namespace kav
