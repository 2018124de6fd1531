#include <kav/platform/db/SQLiteTable.h>

#include <optional>

#include <kav/platform/db/SQLiteChangeCounter.h>
#include <kav/platform/db/SharedRows.h>
#include <kav/platform/db/Transaction.h>

namespace kav {

namespace {
String QuotedIdentifier(std::string_view name) {
  String quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

bool Contains(const String& text, const char* part) {
  return text.find(part) != String::npos;
}

TFieldType FieldTypeOfDeclared(std::string_view declared) {
  String type = UpperCaseAZ(declared);
  if (Contains(type, "BOOL")) return ftBoolean;
  if (Contains(type, "DATETIME") || Contains(type, "TIMESTAMP")) return ftDateTime;
  if (Contains(type, "DATE")) return ftDate;
  if (Contains(type, "TIME")) return ftTime;
  if (Contains(type, "INT")) return ftInteger;
  for (const char* floating : {"REAL", "FLOA", "DOUB", "NUM", "DEC"})
    if (Contains(type, floating)) return ftFloat;
  return ftString;
}

String Placeholders(size_t count) {
  String text;
  for (size_t i = 1; i <= count; ++i) text += (i > 1 ? ", ?" : "?") + IntToStr(i);
  return text;
}
}  // namespace

String TSQLiteTable::QuotedTableName() const {
  return QuotedIdentifier(CheckTableName());
}

std::vector<TFieldDef> TSQLiteTable::ReadFieldDefs() {
  String table = QuotedTableName();
  std::vector<TFieldDef> columns;
  // Rows of table_info: cid, name, type, notnull, dflt_value, pk.
  CheckConnection().Run("PRAGMA table_info(" + table + ")", {}, [&](const TSQLiteStatement& row) {
    columns.push_back(
        TFieldDef{row.Column(1).AsString(), FieldTypeOfDeclared(row.Column(2).AsString())});
  });
  if (columns.empty()) DatabaseError("Table '" + TableName() + "' not found");
  FColumns = columns;
  FCounterChecked = false;
  return columns;
}

String TSQLiteTable::ColumnList() const {
  String list;
  for (const TFieldDef& column : FColumns) list += ", " + QuotedIdentifier(column.Name);
  return list.substr(2);
}

void TSQLiteTable::LoadRows() {
  TSQLiteConnection& connection = CheckConnection();
  if (!FCounterChecked) {
    FCounterKey = EnsureSQLiteChangeCounter(connection, CheckTableName());
    FCounterChecked = true;
  }
  // Stamped and counted before reading: a commit that slips in between only causes one reload
  // too many (and rows shared under a count they are newer than).
  TSQLiteDataStamp stamp = connection.DataStamp();
  int64_t count = ChangeCount();
  String key = SharingKeyAt(stamp, count);
  if (key.empty() || !UseSharedRows(key)) {
    if (!ReadAddedRows(connection, stamp, count)) ReadAllRows(connection);
    if (!key.empty()) ShareRows(key);
  }
  FStamp = stamp;
  FChangeCount = count;
}

TSQLiteTable::TDataRow TSQLiteTable::RowOf(const TSQLiteStatement& row) {
  std::vector<Variant> values(FColumns.size());
  for (size_t i = 0; i < values.size(); ++i) values[i] = row.Column(static_cast<int>(i) + 1);
  return TDataRow{row.ColumnInteger(0), ToFieldTypes(std::move(values))};
}

void TSQLiteTable::ReadAllRows(TSQLiteConnection& connection) {
  std::vector<TDataRow> rows;
  connection.Run("SELECT rowid, " + ColumnList() + " FROM " + QuotedTableName() + " ORDER BY rowid",
                 {}, [&](const TSQLiteStatement& row) { rows.push_back(RowOf(row)); });
  SetRows(std::move(rows));
}

// Only rows this dataset read, in rowid order, on the same opening with nothing rolled back
// since, and outside a transaction, whose snapshot the read below must not take over.
bool TSQLiteTable::ReadAddedRows(TSQLiteConnection& connection, const TSQLiteDataStamp& now,
                                 int64_t count) {
  const int64_t written = count - FChangeCount;
  if (!Active() || FCounterKey.empty() || !RowsInLoadOrder() || RowSet()->Count() == 0 ||
      written <= 0 || now.OpenSerial != FStamp.OpenSerial ||
      now.RollbackCount != FStamp.RollbackCount || connection.InTransaction())
    return false;
  auto snapshot = TTransaction<TSQLiteConnection>::BeginRead(connection);
  bool added = ReadAddedRowsInSnapshot(connection, count);
  snapshot.Commit();
  return added;
}

// The triggers count one for each row inserted, updated or deleted. When the rows past the last
// one read are as many as the writes counted, and the table holds that many more rows than were
// read, every write added one of them: an update or a delete would leave the counts apart, and
// so would a row given a higher rowid. All is read in one snapshot, at the count just read.
bool TSQLiteTable::ReadAddedRowsInSnapshot(TSQLiteConnection& connection, int64_t count) {
  if (ChangeCount() != count) return false;
  const TRowSet* rows = RowSet();
  const int64_t lastRead = rows->RowId(rows->Count() - 1);
  std::vector<TDataRow> added;
  connection.Run("SELECT rowid, " + ColumnList() + " FROM " + QuotedTableName() +
                     " WHERE rowid > ?1 ORDER BY rowid",
                 {lastRead}, [&](const TSQLiteStatement& row) { added.push_back(RowOf(row)); });
  if (static_cast<int64_t>(added.size()) != count - FChangeCount) return false;
  int64_t total = -1;
  connection.Run("SELECT count(*) FROM " + QuotedTableName(), {},
                 [&](const TSQLiteStatement& row) { total = row.ColumnInteger(0); });
  if (total != rows->Count() + static_cast<int64_t>(added.size())) return false;
  TRowSet& own = WritableRows();
  for (TDataRow& row : added) own.Append(std::move(row));
  return true;
}

// The columns are part of the key: a column added since another table read its definitions
// changes no count.
String TSQLiteTable::SharingKeyAt(const TSQLiteDataStamp& stamp, int64_t count) {
  if (FCounterKey.empty() || CheckConnection().InTransaction()) return {};
  String key = "sqlite:";
  AppendSharingKeyPart(key, IntToStr(stamp.OpenSerial));
  AppendSharingKeyPart(key, FCounterKey);
  for (const TFieldDef& column : FColumns) {
    AppendSharingKeyPart(key, column.Name);
    AppendSharingKeyPart(key, IntToStr(column.DataType));
  }
  AppendSharingKeyPart(key, IntToStr(count));
  return key;
}

String TSQLiteTable::SharingKey() {
  if (RowsAreStale()) return {};
  return SharingKeyAt(FStamp, FChangeCount);
}

int64_t TSQLiteTable::ChangeCount() {
  return FCounterKey.empty() ? 0 : SQLiteChangeCount(CheckConnection(), FCounterKey);
}

// A reopened connection or a rolled-back transaction always reloads: the counters cannot tell
// what a rollback took back. Otherwise a changed file costs one look at this table's counter,
// and the stamp moves on when it is unchanged.
bool TSQLiteTable::RowsAreStale() {
  TSQLiteDataStamp now = CheckConnection().DataStamp();
  if (now == FStamp) return false;
  if (FCounterKey.empty() || now.OpenSerial != FStamp.OpenSerial ||
      now.RollbackCount != FStamp.RollbackCount || ChangeCount() != FChangeCount)
    return true;
  FStamp = now;
  return false;
}

TSQLiteTable::TDataRow TSQLiteTable::ReadRow(int64_t rowId) {
  std::optional<TDataRow> found;
  CheckConnection().Run(
      "SELECT " + ColumnList() + " FROM " + QuotedTableName() + " WHERE rowid = ?1", {rowId},
      [&](const TSQLiteStatement& row) {
        std::vector<Variant> values(FColumns.size());
        for (size_t i = 0; i < values.size(); ++i) values[i] = row.Column(static_cast<int>(i));
        found = TDataRow{rowId, ToFieldTypes(std::move(values))};
      });
  if (!found) RowChangedError();
  return *found;
}

// Joins a transaction the application started; otherwise makes its own, so a refused write
// leaves nothing behind, and the write hook's rows commit with the row or not at all. The rows stay
// current only when nobody else wrote this table since they were read; otherwise the next First or
// Locate reads them again. Stamp and count are taken before the commit, while the write lock keeps
// every other writer out.
template <class F>
void TSQLiteTable::InWriteTransaction(F write) {
  using TScope = TTransaction<TSQLiteConnection>;
  TSQLiteConnection& connection = CheckConnection();
  // Inside the application's transaction a hook that fails after the row was written must take
  // the row back alone; a statement SQLite refuses never needed it.
  TScope transaction = !connection.InTransaction() ? TScope::Begin(connection)
                       : WriteHook()               ? TScope::Savepoint(connection)
                                                   : TScope::Join(connection);
  bool upToDate = !RowsAreStale();
  write(connection);
  TSQLiteDataStamp stamp = connection.DataStamp();
  int64_t count = ChangeCount();
  transaction.Commit();
  if (upToDate) {
    FStamp = stamp;
    FChangeCount = count;
  }
}

TSQLiteTable::TDataRow TSQLiteTable::WriteInsert(const TDataRow& row,
                                                 const std::vector<bool>& assigned) {
  String columns;
  std::vector<Variant> params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (!assigned[i]) continue;
    columns += (params.empty() ? "" : ", ") + QuotedIdentifier(FColumns[i].Name);
    params.push_back(StoredForm(FColumns[i].DataType, row.Values[i]));
  }
  // Unassigned columns are left out so the schema's defaults apply.
  String sql = "INSERT INTO " + QuotedTableName() +
               (params.empty() ? String(" DEFAULT VALUES")
                               : " (" + columns + ") VALUES (" + Placeholders(params.size()) + ")");
  TDataRow stored;
  InWriteTransaction([&](TSQLiteConnection& connection) {
    connection.Run(sql, params);
    stored = ReadRow(connection.LastInsertRowId());
    RunWriteHook(rcInsert, &stored);
  });
  return stored;
}

// The condition carries the values this dataset read of the columns the edit changes, so a
// change by anyone else to one of them refuses the post, while one to another column is kept.
// A row that holds a value in another form than this table writes ("10:00:00.000" for 10:00,
// 'true' for 1) fails the condition too; the row as read then decides, and the UPDATE's write
// lock, held until the transaction ends, keeps every other writer out meanwhile.
TSQLiteTable::TDataRow TSQLiteTable::WriteUpdate(const TDataRow& row,
                                                 const std::vector<bool>& changed) {
  String assignments;
  std::vector<Variant> params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (!changed[i]) continue;
    params.push_back(StoredForm(FColumns[i].DataType, row.Values[i]));
    assignments += (params.size() > 1 ? ", " : "") + QuotedIdentifier(FColumns[i].Name) + " = ?" +
                   IntToStr(static_cast<int64_t>(params.size()));
  }
  if (params.empty()) return row;
  params.emplace_back(row.RowId);
  String sql = "UPDATE " + QuotedTableName() + " SET " + assignments + " WHERE rowid = ?" +
               IntToStr(static_cast<int64_t>(params.size()));
  String guarded = sql;
  std::vector<Variant> guardedParams = params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (!changed[i]) continue;
    guardedParams.push_back(StoredForm(FColumns[i].DataType, ValueBeforeEdit(static_cast<int>(i))));
    guarded += " AND " + QuotedIdentifier(FColumns[i].Name) + " IS ?" +
               IntToStr(static_cast<int64_t>(guardedParams.size()));
  }
  TDataRow stored;
  InWriteTransaction([&](TSQLiteConnection& connection) {
    connection.Run(guarded, guardedParams);
    if (connection.Changes() == 0) {
      if (!ReadsAsBeforeEdit(ReadRow(row.RowId), changed)) RowChangedError();
      connection.Run(sql, params);
    }
    stored = ReadRow(row.RowId);
    RunWriteHook(rcEdit, &stored);
  });
  return stored;
}

bool TSQLiteTable::ReadsAsBeforeEdit(const TDataRow& current,
                                     const std::vector<bool>& changed) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (changed[i] && !(current.Values[i] == ValueBeforeEdit(static_cast<int>(i)))) return false;
  return true;
}

void TSQLiteTable::WriteDelete(const TDataRow& row) {
  String sql = "DELETE FROM " + QuotedTableName() + " WHERE rowid = ?1";
  InWriteTransaction([&](TSQLiteConnection& connection) {
    connection.Run(sql, {row.RowId});
    if (connection.Changes() == 0) RowChangedError();
    RunWriteHook(rcDelete, nullptr);
  });
}

}  // namespace kav
