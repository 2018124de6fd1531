// TPgTable: the rows of one table of a PostgreSQL database, with the contract of TSQLiteTable.
// Rows are read on Open and read again by First and Locate when any connection changed the
// table since; each Post and Delete is written at once, addressed by the primary key.
//
// Freshness: the table's change counter is asked (one round trip) only when something may have
// changed: a write through any connection of this process, a change notice from the server for
// this table, a reopened connection, or a transaction in progress. Otherwise First and Locate
// answer from memory, so a page's thousands of locates cost no round trips. Another process's
// commit therefore shows once its notice has arrived, which the server sends as it commits (the
// socket is read at most every TPgConnection::kNoticeReadInterval, a fraction of a millisecond).
//
// Sharing: tables of this process that read a table of the same database at the same change
// count, outside a transaction, share one copy of its rows (SharedRows.h), whichever connection
// read it as the same roles; a table that writes publishes its rows as written when they stay
// current. Rows that row-level security filters for the reader are never shared.
//
// The table needs a primary key of one integer column and its change counter
// (InstallChangeCounter); Open raises EDatabaseError naming what is missing. TableName is one
// identifier, matched exactly (letter case included) and looked up along the search path.
// Only the table name enters SQL, quoted; column names come from the server's catalog, so a
// field name given by a setting never reaches SQL.
#pragma once

#include <kav/platform/db/ConnectedTable.h>
#include <kav/platform/db/PgConnection.h>

namespace kav {

using TPgConnectedTable = TConnectedTable<TPgConnection>;

// Connection, SetConnection, TableName and SetTableName come from TConnectedTable.
class TPgTable : public TPgConnectedTable {
 public:
  KAV_CLASS(TPgTable, TPgConnectedTable)

  explicit TPgTable(TComponent* owner) : TPgConnectedTable(owner) {}

  // The schema the table was found in, quoted, once its fields were read (empty before); its
  // statements name it.
  const String& Schema() const { return FSchema; }

 protected:
  // Field types follow the column types: boolean gives Boolean; smallint, integer and bigint
  // integer; real, double precision and numeric float; date, time and timestamp their kinds;
  // anything else (text, varchar, timestamptz, ...) string.
  std::vector<TFieldDef> ReadFieldDefs() override;
  void LoadRows() override;
  bool RowsAreStale() override;
  // A write whose row is gone raises EDatabaseError (another connection deleted it), and so
  // does an edit of a column that someone else changed since this dataset read it; a change to
  // a column the edit leaves alone is kept. A write the server refuses raises with the server's
  // message. Either way nothing is written.
  TDataRow WriteInsert(const TDataRow& row, const std::vector<bool>& assigned) override;
  TDataRow WriteUpdate(const TDataRow& row, const std::vector<bool>& changed) override;
  void WriteDelete(const TDataRow& row) override;
  String SharingKey() override;

 private:
  // The key of this table's rows at `count`; empty inside a transaction (rows it wrote may yet
  // be rolled back) and where row-level security applies.
  String SharingKeyAt(int64_t count);
  String ColumnList() const;
  TDataRow RowOf(const TPgRow& row);
  // The column as an SQL expression that equals a value read from it exactly.
  static String ReadForm(const TFieldDef& column);
  // What may have moved since the rows were last known to be current: while none of it has,
  // the change count need not be asked.
  struct TFreshnessMark {
    int64_t OpenSerial = -1;
    int64_t WriteEpoch = -1;
    int64_t Notices = -1;
    bool operator==(const TFreshnessMark&) const = default;
  };
  TFreshnessMark CurrentMark();
  int64_t ChangeCount();
  TFreshnessMark MarkAfterOwnCommit(const TFreshnessMark& before, int64_t ownWrites);
  template <class F>
  void Write(F write);
  // Takes a failed write back: to the savepoint inside the application's transaction, else the
  // write's own transaction when it made one.

  // From the catalog, read with the field definitions.
  std::vector<TFieldDef> FColumns;
  int64_t FTableId = 0;
  String FSchema;    // quoted
  String FRelation;  // schema and name, quoted
  int FKeyColumn = -1;
  bool FHasChangeCounter = false;
  String FDatabaseIdentity;
  // As of the last count read: the current and session roles, as key parts, and whether
  // row-level security applies to this reader of the table.
  String FReaders;
  bool FRowSecurity = false;
  int64_t FStamp = -1;              // the change count the rows were read at
  TFreshnessMark FMark;             // taken just before the count that last matched FStamp
  bool FRowsOfTransaction = false;  // read or written inside a transaction
};

}  // namespace kav
