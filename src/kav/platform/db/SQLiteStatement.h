// TSQLiteStatement: one prepared SQLite statement with bound parameters. Every run resets the
// statement and clears its bindings when it ends, also on failure, so no read transaction is
// left open behind it.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/db/DbError.h>
#include <kav/platform/rtl/Variants.h>

// The C libraries' own handles, declared as they declare them.
struct sqlite3;
struct sqlite3_stmt;

namespace kav {

class TSQLiteStatement {
 public:
  // Compiles exactly one statement; SQL with anything after it, or that does not compile,
  // raises EDatabaseError with SQLite's message.
  TSQLiteStatement(sqlite3* db, const String& sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  // Whether running it can change the database.
  bool Writes() const;

  // Binds `params` to ?1, ?2, ... and steps to the end, calling `onRow` for each result row.
  // Null and Empty bind as NULL, Booleans as 0 or 1, dates as ISO-8601 date-time text.
  using TRowReader = std::function<void(const TSQLiteStatement&)>;
  void Run(const std::vector<Variant>& params, const TRowReader& onRow = nullptr);

  // Inside `onRow`: the current row's values as Integer, Float, String or Null.
  int ColumnCount() const;
  Variant Column(int index) const;
  int64_t ColumnInteger(int index) const;

 private:
  void Bind(int position, const Variant& value);
  [[noreturn]] void Fail() const;

  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
};

}  // namespace kav
