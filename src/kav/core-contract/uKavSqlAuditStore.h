// TkavSqlAuditStore: what the SQLite and PostgreSQL audit stores share. The trail's table
// "AuditTrail" lives in the security database and is written through the security tables'
// connection, so that an entry commits with its change; the count of a table's changes the trail
// has accounted for is kept beside the table's change counter ("noted" in kav_change_counts), so
// noting a write dirties no page the write does not already. A backend gives its placeholders,
// runs the statements, and says how a table's counter row is found.
//
// An entry's id is its time in milliseconds times kIdsPerMillisecond plus a serial within that
// millisecond: the table in id order is the trail in time order, so the newest page, a time span
// and the retention read the table itself and no index on the time is kept.
#pragma once

#include <optional>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/platform/db/Transaction.h>

namespace kav {

class TkavSqlAuditStore : public TkavAuditStore {
 public:
  static constexpr int64_t kIdsPerMillisecond = int64_t{1} << 20;
  // The first and the last id of millisecond `at`, saturated at the ends of the id range.
  static int64_t FirstIdAt(int64_t at);
  static int64_t LastIdAt(int64_t at);

  void Append(const TkavAuditEntry& entry) override;
  void AppendWrite(TDataSet* table, const std::vector<TkavAuditEntry>& entries,
                   const TForeignRecorder& foreign) override;
  std::vector<TkavAuditEntry> Page(const TkavAuditFilter& filter, int64_t beforeId,
                                   int count) override;
  void DeleteOlderThan(int64_t at) override;
  std::vector<String> Actions() override;
  void CheckForeignChanges(const std::vector<TDataSet*>& tables,
                           const TForeignRecorder& record) override;

 protected:
  using TRow = std::vector<Variant>;
  using TRowReader = std::function<void(const TRow&)>;
  // A table's change count now and the count the trail noted for it; either may be missing
  // (no counter yet, never noted).
  struct TCounts {
    std::optional<int64_t> Now;
    std::optional<int64_t> Noted;
  };
  // From a row of the count now and the count noted.
  static TCounts CountsOf(const TRow& row);

  // `marker` starts a numbered placeholder: '?' gives ?1, ?2, ..., '$' gives $1, $2, ...
  // `newIdSql` gives a new entry its id from its time as placeholder 1; `counterRow` picks a
  // table's row of kav_change_counts by the table's key as placeholder 1. `schema` goes before
  // the names of the trail's tables and of kav_change_counts: empty, or a quoted schema and a
  // dot. `pendingTable`, when given, is where new entries go first, a table of the trail's
  // columns without indexes that the backend moves into "AuditTrail" now and then; pages and
  // the retention read both.
  TkavSqlAuditStore(char marker, const String& newIdSql, const String& counterRow,
                    const String& schema, const char* pendingTable = nullptr);
  // After each entry appended.
  virtual void Appended() {}

  // The entry's INSERT, with placeholders 1 to kAuditInsertParamCount in the order of
  // AuditInsertParams.
  const String& InsertEntrySql() const { return FInsertEntrySql; }
  virtual TCounts ReadCounts(const String& key) = 0;
  // Inside a write of the table of `key`: appends the write's first entry (when there is one)
  // and notes the count the write left. Answers the counts it found before noting, or none when
  // it knows that nobody else wrote or leaves another program's change for the next check.
  virtual TCounts NoteWrite(const String& key, const TkavAuditEntry* first) = 0;
  void NoteCount(const String& key, int64_t count);

  virtual void Run(const String& sql, const std::vector<Variant>& params,
                   const TRowReader& onRow = nullptr) = 0;
  virtual void InTransaction(const std::function<void()>& work) = 0;
  // The key of the table's change counter; empty for a table of another kind.
  virtual String CounterKey(TDataSet* table) = 0;
  // False while the database has no change counters at all.
  virtual bool HasCounters() { return true; }

 private:
  char FMarker;
  String FSchema;
  const char* FPendingTable;
  String FInsertEntrySql;
  String FNoteCountSql;
};

// What both backends' stores do alike through their connection and with their tables.
template <class TConnection, class TTable>
class TkavSqlAuditStoreOn : public TkavSqlAuditStore {
 protected:
  // `readCountsSql` answers a table's count now and the count noted, for the key as ?1/$1.
  TkavSqlAuditStoreOn(char marker, const String& newIdSql, const String& counterRow,
                      const String& schema, TConnection* connection, String readCountsSql,
                      const char* pendingTable = nullptr)
      : TkavSqlAuditStore(marker, newIdSql, counterRow, schema, pendingTable),
        FConnection(connection),
        FReadCountsSql(std::move(readCountsSql)) {}

  TCounts ReadCounts(const String& key) override {
    TCounts counts;
    Run(FReadCountsSql, {key}, [&](const TRow& row) { counts = CountsOf(row); });
    return counts;
  }

  void Run(const String& sql, const std::vector<Variant>& params,
           const TRowReader& onRow) override {
    if (!onRow) {
      FConnection->Run(sql, params);
      return;
    }
    FConnection->Run(sql, params, [&](const auto& result) {
      TRow row(static_cast<size_t>(result.ColumnCount()));
      for (size_t i = 0; i < row.size(); ++i) row[i] = result.Column(static_cast<int>(i));
      onRow(row);
    });
  }
  // Inside one already open, the work joins it.
  void InTransaction(const std::function<void()>& work) override {
    using TScope = TTransaction<TConnection>;
    TScope transaction =
        FConnection->InTransaction() ? TScope::Join(*FConnection) : TScope::Begin(*FConnection);
    work();
    transaction.Commit();
  }
  String CounterKey(TDataSet* table) override {
    auto* own = dynamic_cast<TTable*>(table);
    return own ? own->TableName() : String();
  }

  TConnection* FConnection;

 private:
  String FReadCountsSql;
};

// The page's SQL, with only the filters in use in its WHERE clause, so that each combination
// runs on an index; with the newest of `pendingTable` too when one is given. `schema` as for
// the store.
String AuditPageSql(const TkavAuditFilter& filter, int64_t beforeId, int count, char marker,
                    std::vector<Variant>& params, const String& schema,
                    const char* pendingTable = nullptr);
// The trail's columns after "ID", as both its tables have them.
extern const char* const kAuditEntryColumns;
// Then the keys the filters look up, each A-Z folded: who acted, and the user, group and
// permission the entry is about (empty where none).
extern const char* const kAuditKeyColumns;
// The entry's columns, then its keys.
inline constexpr int kAuditInsertParamCount = 11;
std::vector<Variant> AuditInsertParams(const TkavAuditEntry& entry);
// The UPDATEs that give the entries of `table` written before the keys existed their keys, as
// the trail gives them now: `fold` gives the SQL that folds an expression (A-Z only), `position`
// names the function that finds the ": " parting the pair of a link's entry.
std::vector<String> AuditKeyFillSql(const String& table,
                                    const std::function<String(const String&)>& fold,
                                    const char* position);

}  // namespace kav
