#include <kav/platform/db/SQLiteStatement.h>

#include <sqlite3.h>

namespace kav {

namespace {
// Resets on every way out of a run.
struct TResetGuard {
  sqlite3_stmt* Stmt;
  ~TResetGuard() {
    sqlite3_reset(Stmt);
    sqlite3_clear_bindings(Stmt);
  }
};
}  // namespace

TSQLiteStatement::TSQLiteStatement(sqlite3* db, const String& sql) : FDb(db) {
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &FStmt, &tail) != SQLITE_OK)
    throw EDatabaseError(sqlite3_errmsg(db));
  if (!FStmt || (tail && String(tail).find_first_not_of(" \t\r\n;") != String::npos)) {
    sqlite3_finalize(FStmt);
    throw EDatabaseError("Exactly one SQL statement expected");
  }
}

TSQLiteStatement::~TSQLiteStatement() {
  sqlite3_finalize(FStmt);
}

bool TSQLiteStatement::Writes() const {
  return !sqlite3_stmt_readonly(FStmt);
}

// SQLite's words when another connection's write outlasted the busy timeout, "database is
// locked", read like a fault of the file.
void TSQLiteStatement::Fail() const {
  if ((sqlite3_errcode(FDb) & 0xff) == SQLITE_BUSY)
    throw EDatabaseError(
        String("The database stayed busy with another connection's write past the busy "
               "timeout; the statement changed nothing (") +
        sqlite3_errmsg(FDb) + ")");
  throw EDatabaseError(sqlite3_errmsg(FDb));
}

void TSQLiteStatement::Bind(int position, const Variant& value) {
  int rc = SQLITE_OK;
  switch (value.VarType()) {
    case varEmpty:
    case varNull:
      rc = sqlite3_bind_null(FStmt, position);
      break;
    case varBoolean:
      rc = sqlite3_bind_int64(FStmt, position, value.AsBoolean() ? 1 : 0);
      break;
    case varInteger:
      rc = sqlite3_bind_int64(FStmt, position, value.AsInteger());
      break;
    case varFloat:
      rc = sqlite3_bind_double(FStmt, position, value.AsFloat());
      break;
    case varString:
    case varDate: {
      String text = value.AsString();
      rc = sqlite3_bind_text64(FStmt, position, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
    case varArray:
      throw EDatabaseError("An array cannot be bound as a parameter");
  }
  if (rc != SQLITE_OK) Fail();
}

void TSQLiteStatement::Run(const std::vector<Variant>& params, const TRowReader& onRow) {
  TResetGuard guard{FStmt};
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(FStmt))
    throw EDatabaseError("Wrong number of SQL parameters");
  for (size_t i = 0; i < params.size(); ++i) Bind(static_cast<int>(i) + 1, params[i]);
  for (;;) {
    int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) Fail();
    if (onRow) onRow(*this);
  }
}

int TSQLiteStatement::ColumnCount() const {
  return sqlite3_column_count(FStmt);
}

Variant TSQLiteStatement::Column(int index) const {
  switch (sqlite3_column_type(FStmt, index)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(FStmt, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(FStmt, index);
    case SQLITE_NULL:
      return Null;
    default: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, index));
      return String(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(FStmt, index)));
    }
  }
}

int64_t TSQLiteStatement::ColumnInteger(int index) const {
  return sqlite3_column_int64(FStmt, index);
}

}  // namespace kav
