// The audit trail's tables in the PostgreSQL security database (uKavSqlAuditStore.h).
#pragma once

#include <kav/core-contract/uKavSqlAuditStore.h>
#include <kav/platform/db/PgConnection.h>
#include <kav/platform/db/PgTable.h>

namespace kav {

// The tables and their indexes, when missing (the security schema helper runs it inside its
// transaction).
void CreateAuditSchema(TPgConnection* connection);

// Its statements name the schema where "AuditTrail" was found when the store was made.
class TkavPgAuditStore : public TkavSqlAuditStoreOn<TPgConnection, TPgTable> {
 public:
  explicit TkavPgAuditStore(TPgConnection* connection);

  // The trail's schema: quoted with a dot after it, its oid, and the oid of its serial.
  struct TTrailSchema {
    String Quoted;
    int64_t Id = 0;
    int64_t SerialId = 0;
  };

 protected:
  TCounts NoteWrite(const String& key, const TkavAuditEntry* first) override;

 private:
  TkavPgAuditStore(TPgConnection* connection, const TTrailSchema& schema);
  static TTrailSchema TrailSchemaOf(TPgConnection* connection);

  String FNoteWriteSql;
  String FNoteWriteWithEntrySql;
};

}  // namespace kav
