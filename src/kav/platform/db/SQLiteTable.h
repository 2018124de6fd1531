// TSQLiteTable: the rows of one table of an SQLite database. Rows are read on Open and read
// again by First and Locate when any connection or program changed this table since; each Post
// and Delete is written at once, addressed by rowid.
//
// Freshness: Open adds the table's change counter when it is missing (SQLiteChangeCounter.h).
// While the file is unchanged (data version, this connection's writes) nothing is asked; when
// it changed, the table's counter tells whether the change was to this table. A table that can
// have no counter takes any change of the file as its own.
//
// Another connection's or program's writes that only added rows (a grant, a member, a user
// made elsewhere) are read alone: the rows past the last one read, taken into the rows and
// their indexes as they stand. Any other change reads the whole table again.
//
// Sharing: tables on the same opening of one connection that read a table with a change
// counter at the same count, outside a transaction, share one copy of its rows (SharedRows.h);
// a table that writes publishes its rows as written when they stay current.
//
// Only the table name enters SQL, quoted as an identifier; column names come from the table's
// own schema, so a field name given by a setting never reaches SQL.
#pragma once

#include <kav/platform/db/ConnectedTable.h>
#include <kav/platform/db/SQLiteConnection.h>

namespace kav {

using TSQLiteConnectedTable = TConnectedTable<TSQLiteConnection>;

// Connection, SetConnection, TableName and SetTableName come from TConnectedTable.
class TSQLiteTable : public TSQLiteConnectedTable {
 public:
  KAV_CLASS(TSQLiteTable, TSQLiteConnectedTable)

  explicit TSQLiteTable(TComponent* owner) : TSQLiteConnectedTable(owner) {}

 protected:
  // Field types follow the declared column types: BOOL gives Boolean; DATETIME or TIMESTAMP
  // date-time; DATE date; TIME time; INT integer; REAL, FLOA, DOUB, NUM or DEC float; anything
  // else (text, none) string. Dates and times are stored as ISO-8601 text.
  std::vector<TFieldDef> ReadFieldDefs() override;
  void LoadRows() override;
  bool RowsAreStale() override;
  // A write whose row is gone raises EDatabaseError (another connection deleted it), and so
  // does an edit of a column that someone else changed since this dataset read it; a change to
  // a column the edit leaves alone is kept. A write the database refuses raises with SQLite's
  // message. Either way nothing is written.
  TDataRow WriteInsert(const TDataRow& row, const std::vector<bool>& assigned) override;
  TDataRow WriteUpdate(const TDataRow& row, const std::vector<bool>& changed) override;
  void WriteDelete(const TDataRow& row) override;
  String SharingKey() override;

 private:
  // The key of this table's rows at `count` on `stamp`'s opening; empty when they may not be
  // shared: no counter, or inside a transaction (rows it wrote may yet be rolled back).
  String SharingKeyAt(const TSQLiteDataStamp& stamp, int64_t count);
  String QuotedTableName() const;
  String ColumnList() const;
  void ReadAllRows(TSQLiteConnection& connection);
  // After writes by others that only added rows, takes in those rows alone; false, changing
  // nothing, when the writes may have done anything else. `now` and `count` are the
  // connection's stamp and the counter's now.
  bool ReadAddedRows(TSQLiteConnection& connection, const TSQLiteDataStamp& now, int64_t count);
  bool ReadAddedRowsInSnapshot(TSQLiteConnection& connection, int64_t count);
  TDataRow RowOf(const TSQLiteStatement& row);
  TDataRow ReadRow(int64_t rowId);
  // Whether the changed columns of `current` hold what the pending edit started from.
  bool ReadsAsBeforeEdit(const TDataRow& current, const std::vector<bool>& changed) const;
  int64_t ChangeCount();
  template <class F>
  void InWriteTransaction(F write);

  std::vector<TFieldDef> FColumns;
  bool FCounterChecked = false;  // since the definitions were read
  String FCounterKey;            // empty: no counter
  TSQLiteDataStamp FStamp;       // the connection's, when the rows were last known current
  int64_t FChangeCount = 0;      // the counter's, when the rows were read
};

}  // namespace kav
