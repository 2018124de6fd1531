// The audit trail's tables in the SQLite security file (uKavSqlAuditStore.h).
#pragma once

#include <kav/core-contract/uKavSqlAuditStore.h>
#include <kav/platform/db/SQLiteConnection.h>

namespace kav {

// The tables and their indexes, when missing (the security schema helper runs it).
void CreateAuditSchema(TSQLiteConnection* connection);

class TkavSQLiteAuditStore : public TkavSqlAuditStore {
 public:
  explicit TkavSQLiteAuditStore(TSQLiteConnection* connection);

 protected:
  TCounts ReadCounts(const String& key) override;
  TCounts NoteWrite(const String& key, const TkavAuditEntry* first) override;
  void Run(const String& sql, const std::vector<Variant>& params, const TRowReader& onRow) override;
  void InTransaction(const std::function<void()>& work) override;
  String CounterKey(TDataSet* table) override;
  bool HasCounters() override;

 private:
  TSQLiteConnection* FConnection;
};

}  // namespace kav
