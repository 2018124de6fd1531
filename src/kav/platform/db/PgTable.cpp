#include <kav/platform/db/PgTable.h>

#include <optional>

#include <kav/platform/db/SharedRows.h>
#include <kav/platform/db/Transaction.h>

namespace kav {

namespace {
// One row per column, in table order; $1 is the quoted table name. The server's start and the
// database's oid tell databases apart for sharing rows.
const char* const kColumnsQuery = R"(SELECT c.oid::int8, n.nspname::text, c.relname::text,
    a.attname::text, t.typname::text,
    EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary
            AND i.indnkeyatts = 1 AND i.indkey[0] = a.attnum),
    EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = 'kav_count_change'),
    pg_postmaster_start_time()::text,
    (SELECT d.oid::int8 FROM pg_database d WHERE d.datname = current_database())
  FROM pg_class c
  JOIN pg_namespace n ON n.oid = c.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
  JOIN pg_type t ON t.oid = a.atttypid
  WHERE c.oid = to_regclass($1)
  ORDER BY a.attnum)";

TFieldType FieldTypeOf(const String& typeName) {
  if (typeName == "bool") return ftBoolean;
  if (typeName == "int2" || typeName == "int4" || typeName == "int8") return ftInteger;
  if (typeName == "float4" || typeName == "float8" || typeName == "numeric") return ftFloat;
  if (typeName == "date") return ftDate;
  if (typeName == "time") return ftTime;
  if (typeName == "timestamp") return ftDateTime;
  return ftString;
}

// The server writes as many digits of a second's fraction as it needs, from none to six; the
// ISO reader takes milliseconds.
String WithMilliseconds(const String& text) {
  size_t dot = text.rfind('.');
  if (dot == String::npos) return text;
  size_t end = dot + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  String digits = text.substr(dot + 1, end - dot - 1);
  digits.resize(3, '0');
  return text.substr(0, dot + 1) + digits + text.substr(end);
}

String Placeholders(size_t count) {
  String text;
  for (size_t i = 1; i <= count; ++i) text += (i > 1 ? ", $" : "$") + IntToStr(i);
  return text;
}
}  // namespace

std::vector<TFieldDef> TPgTable::ReadFieldDefs() {
  String table = QuotedPgIdentifier(CheckTableName());
  std::vector<TFieldDef> columns;
  FKeyColumn = -1;
  CheckConnection().Run(kColumnsQuery, {table}, [&](const TPgRow& row) {
    FTableId = row.Column(0).AsInteger();
    FSchema = QuotedPgIdentifier(row.Column(1).AsString());
    FRelation = FSchema + "." + QuotedPgIdentifier(row.Column(2).AsString());
    TFieldType type = FieldTypeOf(row.Column(4).AsString());
    if (row.Column(5).AsBoolean() && type == ftInteger)
      FKeyColumn = static_cast<int>(columns.size());
    FHasChangeCounter = row.Column(6).AsBoolean();
    FDatabaseIdentity.clear();
    AppendSharingKeyPart(FDatabaseIdentity, row.Column(7).AsString());
    AppendSharingKeyPart(FDatabaseIdentity, row.Column(8).AsString());
    columns.push_back(TFieldDef{row.Column(3).AsString(), type});
  });
  if (columns.empty()) DatabaseError("Table '" + TableName() + "' not found");
  FColumns = columns;
  return columns;
}

String TPgTable::ColumnList() const {
  String list;
  for (const TFieldDef& column : FColumns) list += ", " + QuotedPgIdentifier(column.Name);
  return list.substr(2);
}

// Who reads and whether row-level security applies to them come with the count, as both can
// change at any time (SET ROLE, ALTER TABLE) and decide whether these rows are anyone else's to
// see. row_security_active answers from the server's caches, a fifth of the count's time less
// than reading pg_class; it is false only where the role reads the table unfiltered (its owner, a
// role that bypasses row-level security), whose rows the roles in the key then describe.
int64_t TPgTable::ChangeCount() {
  std::optional<int64_t> count;
  CheckConnection().Run(
      "SELECT changes, current_user::text, session_user::text, "
      "pg_catalog.row_security_active(table_id) FROM " +
          FSchema + ".kav_change_counts WHERE table_id = $1",
      {FTableId}, [&](const TPgRow& row) {
        count = row.Column(0).AsInteger();
        FReaders.clear();
        AppendSharingKeyPart(FReaders, row.Column(1).AsString());
        AppendSharingKeyPart(FReaders, row.Column(2).AsString());
        FRowSecurity = row.Column(3).AsBoolean();
      });
  if (!count) DatabaseError("Table '" + TableName() + "' has lost its change counter");
  return *count;
}

TPgTable::TDataRow TPgTable::RowOf(const TPgRow& row) {
  std::vector<Variant> values(FColumns.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = row.Column(static_cast<int>(i));
    TFieldType type = FColumns[i].DataType;
    if ((type == ftTime || type == ftDateTime) && values[i].VarType() == varString)
      values[i] = WithMilliseconds(values[i].AsString());
  }
  int64_t key = values[FKeyColumn].AsInteger();
  return TDataRow{key, ToFieldTypes(std::move(values))};
}

void TPgTable::LoadRows() {
  TPgConnection& connection = CheckConnection();
  if (FKeyColumn < 0)
    DatabaseError("Table '" + TableName() + "' needs a primary key of one integer column");
  if (!FHasChangeCounter)
    DatabaseError("Table '" + TableName() + "' has no change counter (InstallChangeCounter)");
  // Counted before reading: a commit that slips in between only causes one reload too many.
  TFreshnessMark mark = CurrentMark();
  int64_t stamp = ChangeCount();
  String key = SharingKeyAt(stamp);
  if (key.empty() || !UseSharedRows(key)) {
    std::vector<TDataRow> rows;
    connection.Run("SELECT " + ColumnList() + " FROM " + FRelation + " ORDER BY " +
                       QuotedPgIdentifier(FColumns[FKeyColumn].Name),
                   {}, [&](const TPgRow& row) { rows.push_back(RowOf(row)); });
    SetRows(std::move(rows));
    if (!key.empty()) ShareRows(key);
  }
  FStamp = stamp;
  FMark = mark;
  FRowsOfTransaction = connection.InTransaction();
}

// The table's oid is part of the key, so a table made again under the same name, counting from
// zero, never meets the rows of the one before; the columns, because adding one changes no
// count; the roles, because another role may see other rows or none. Where row-level security
// applies, what a row set holds depends on more than a key can say, so it is not shared.
String TPgTable::SharingKeyAt(int64_t count) {
  if (CheckConnection().InTransaction() || FRowSecurity) return {};
  String key = "pg:" + FDatabaseIdentity + FReaders;
  AppendSharingKeyPart(key, IntToStr(FTableId));
  for (const TFieldDef& column : FColumns) {
    AppendSharingKeyPart(key, column.Name);
    AppendSharingKeyPart(key, IntToStr(column.DataType));
  }
  AppendSharingKeyPart(key, IntToStr(count));
  return key;
}

String TPgTable::SharingKey() {
  if (CheckConnection().InTransaction() || RowsAreStale()) return {};
  return SharingKeyAt(FStamp);
}

// Taken before the count is read, so that anything after it shows as a change next time.
TPgTable::TFreshnessMark TPgTable::CurrentMark() {
  TPgConnection& connection = CheckConnection();
  return TFreshnessMark{connection.OpenSerial(), PgWriteEpoch(),
                        connection.ChangeNotices(FTableId)};
}

// The mark moves on only with a count that matched, so after a failed reload the next call
// asks again. Rows read or written inside a transaction are read again after it: a rollback
// takes the count back, and the next write elsewhere would bring it to the same number. Inside a
// transaction notices wait until it ends, so only the count can tell.
bool TPgTable::RowsAreStale() {
  TPgConnection& connection = CheckConnection();
  if (FRowsOfTransaction && !connection.InTransaction()) return true;
  TFreshnessMark mark = CurrentMark();
  if (mark.Notices >= 0 && mark == FMark && !connection.InTransaction()) return false;
  if (ChangeCount() != FStamp) return true;
  FMark = mark;
  return false;
}

// Inside the application's transaction a savepoint undoes a refused write alone. Outside one a
// lone statement commits by itself; with a write hook the statement and the hook's writes get a
// transaction of their own. The savepoint or BEGIN goes to the server with the write, and the
// COMMIT (after what the hook queued) with the count that follows, saving their round trips. The
// trigger adds one to the count per statement, so when the count is just one past the stamp nobody
// else wrote since the rows were read, and the rows stay current; otherwise the next First or
// Locate reads them again.
template <class F>
void TPgTable::Write(F write) {
  using TScope = TTransaction<TPgConnection>;
  TPgConnection& connection = CheckConnection();
  bool inTransaction = connection.InTransaction();
  bool own = !inTransaction && WriteHook();
  TScope transaction = inTransaction ? TScope::Savepoint(connection)
                       : own         ? TScope::BeginWithNext(connection)
                                     : TScope::Join(connection);
  write(connection);
  transaction.Commit();
  TFreshnessMark mark = CurrentMark();
  const int64_t writesBefore = PgWritesOfThisThread();
  // The hook's queued statements and the COMMIT go with the count; whatever fails there, the
  // write's transaction is taken back whole.
  int64_t count = ChangeCount();
  if (own) mark = MarkAfterOwnCommit(mark, PgWritesOfThisThread() - writesBefore);
  if (count != FStamp + 1) return;
  FStamp = count;
  FMark = mark;
  if (inTransaction) FRowsOfTransaction = true;
}

// The write's COMMIT, and the hook's statements queued before it, went after the mark; their
// notice and write epochs came in with the count (the hook's writes inside the transaction show
// in the count, when they touch this table). When they are all that came, the later mark stands
// for the same state; else the earlier one is kept, and the next First or Locate asks the count
// again.
TPgTable::TFreshnessMark TPgTable::MarkAfterOwnCommit(const TFreshnessMark& before,
                                                      int64_t ownWrites) {
  TFreshnessMark after = CurrentMark();
  TFreshnessMark expected{before.OpenSerial, before.WriteEpoch + ownWrites, before.Notices + 1};
  return before.Notices >= 0 && after == expected ? after : before;
}

TPgTable::TDataRow TPgTable::WriteInsert(const TDataRow& row, const std::vector<bool>& assigned) {
  String columns;
  std::vector<Variant> params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    // A Null key gets the key's default, as an SQLite rowid does.
    bool nullKey = static_cast<int>(i) == FKeyColumn && row.Values[i].IsNull();
    if (!assigned[i] || nullKey) continue;
    columns += (params.empty() ? "" : ", ") + QuotedPgIdentifier(FColumns[i].Name);
    params.push_back(StoredForm(FColumns[i].DataType, row.Values[i]));
  }
  // Unassigned columns are left out so the schema's defaults apply.
  String sql =
      "INSERT INTO " + FRelation +
      (params.empty() ? String(" DEFAULT VALUES")
                      : " (" + columns + ") VALUES (" + Placeholders(params.size()) + ")") +
      " RETURNING " + ColumnList();
  std::optional<TDataRow> stored;
  Write([&](TPgConnection& connection) {
    connection.Run(sql, params, [&](const TPgRow& r) { stored = RowOf(r); });
    RunWriteHook(rcInsert, &*stored);
  });
  return *stored;
}

// The condition carries the values this dataset read of the columns the edit changes, so a
// change by anyone else to one of them refuses the post, while one to another column is kept.
// Each column is compared in the form this table reads it (ReadForm), so a value it cannot hold
// exactly does not refuse every edit.
TPgTable::TDataRow TPgTable::WriteUpdate(const TDataRow& row, const std::vector<bool>& changed) {
  String assignments;
  std::vector<Variant> params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (!changed[i]) continue;
    params.push_back(StoredForm(FColumns[i].DataType, row.Values[i]));
    assignments += (params.size() > 1 ? ", " : "") + QuotedPgIdentifier(FColumns[i].Name) + " = $" +
                   IntToStr(static_cast<int64_t>(params.size()));
  }
  if (params.empty()) return row;
  params.emplace_back(row.RowId);
  String condition = QuotedPgIdentifier(FColumns[FKeyColumn].Name) + " = $" +
                     IntToStr(static_cast<int64_t>(params.size()));
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (!changed[i]) continue;
    params.push_back(StoredForm(FColumns[i].DataType, ValueBeforeEdit(static_cast<int>(i))));
    condition += " AND " + ReadForm(FColumns[i]) + " IS NOT DISTINCT FROM $" +
                 IntToStr(static_cast<int64_t>(params.size()));
  }
  String sql = "UPDATE " + FRelation + " SET " + assignments + " WHERE " + condition +
               " RETURNING " + ColumnList();
  std::optional<TDataRow> stored;
  Write([&](TPgConnection& connection) {
    connection.Run(sql, params, [&](const TPgRow& r) { stored = RowOf(r); });
    if (!stored) RowChangedError();
    RunWriteHook(rcEdit, &*stored);
  });
  return *stored;
}

// Times and timestamps to the millisecond, as RowOf cuts them; numbers through their text, as
// the rows are read, so a numeric with more digits than a double holds compares as read.
String TPgTable::ReadForm(const TFieldDef& column) {
  String name = QuotedPgIdentifier(column.Name);
  switch (column.DataType) {
    case ftTime:
    case ftDateTime:
      return "date_trunc('milliseconds', " + name + ")";
    case ftFloat:
      return name + "::text::float8";
    default:
      return name;
  }
}

void TPgTable::WriteDelete(const TDataRow& row) {
  String sql = "DELETE FROM " + FRelation + " WHERE " +
               QuotedPgIdentifier(FColumns[FKeyColumn].Name) + " = $1";
  Write([&](TPgConnection& connection) {
    if (connection.Run(sql, {row.RowId}) == 0) RowChangedError();
    RunWriteHook(rcDelete, nullptr);
  });
}

}  // namespace kav
