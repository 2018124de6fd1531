// The audit trail's tables in the PostgreSQL security database (uKavSqlAuditStore.h).
#pragma once

#include <kav/core-contract/uKavSqlAuditStore.h>
#include <kav/platform/db/PgConnection.h>

namespace kav {

// The tables and their indexes, when missing (the security schema helper runs it inside its
// transaction).
void CreateAuditSchema(TPgConnection* connection);

class TkavPgAuditStore : public TkavSqlAuditStore {
 public:
  explicit TkavPgAuditStore(TPgConnection* connection);

 protected:
  TCounts ReadCounts(const String& key) override;
  TCounts NoteWrite(const String& key, const TkavAuditEntry* first) override;
  void Run(const String& sql, const std::vector<Variant>& params, const TRowReader& onRow) override;
  void InTransaction(const std::function<void()>& work) override;
  String CounterKey(TDataSet* table) override;

 private:
  TPgConnection* FConnection;
  String FNoteWriteSql;
  String FNoteWriteWithEntrySql;
};

}  // namespace kav
