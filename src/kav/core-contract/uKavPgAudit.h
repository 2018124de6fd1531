// The audit trail's tables in the PostgreSQL security database (uKavSqlAuditStore.h).
#pragma once

#include <kav/core-contract/uKavSqlAuditStore.h>
#include <kav/platform/db/PgConnection.h>
#include <kav/platform/db/PgTable.h>

namespace kav {

// The tables and their indexes, when missing (the security schema helper runs it inside its
// transaction).
void CreateAuditSchema(TPgConnection* connection);

class TkavPgAuditStore : public TkavSqlAuditStoreOn<TPgConnection, TPgTable> {
 public:
  explicit TkavPgAuditStore(TPgConnection* connection);

 protected:
  TCounts NoteWrite(const String& key, const TkavAuditEntry* first) override;

 private:
  String FNoteWriteSql;
  String FNoteWriteWithEntrySql;
};

}  // namespace kav
