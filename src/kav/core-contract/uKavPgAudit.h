// The audit trail's table in the PostgreSQL security database, written through the security
// tables' connection so that an entry commits with its change.
#pragma once

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/platform/db/PgConnection.h>

namespace kav {

// The table and its indexes, when missing (the security schema helper runs it inside its
// transaction).
void CreateAuditSchema(TPgConnection* connection);

class TkavPgAuditStore : public TkavAuditStore {
 public:
  explicit TkavPgAuditStore(TPgConnection* connection) : FConnection(connection) {}

  void Append(const TkavAuditEntry& entry) override;
  std::vector<TkavAuditEntry> Page(const TkavAuditFilter& filter, int64_t beforeId,
                                   int count) override;
  void DeleteOlderThan(int64_t at) override;
  void NoteOwnWrite(TDataSet* table) override;
  void CheckForeignChanges(const std::vector<TDataSet*>& tables,
                           const std::function<void(const String&)>& record) override;

 private:
  TPgConnection* FConnection;
};

}  // namespace kav
