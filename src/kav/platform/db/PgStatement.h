// TPgStatement: one statement prepared on a PostgreSQL connection, run with text parameters.
// Its result is read whole and freed before Run returns.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/db/DbError.h>
#include <kav/platform/rtl/Variants.h>

// The C libraries' own handles, declared as they declare them.
typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kav {

struct TPgQueuedRun;

// One row of a result, inside a row reader.
class TPgRow {
 public:
  TPgRow(const PGresult* result, int row) : FResult(result), FRow(row) {}

  int ColumnCount() const;
  // Booleans, integers and floating types as such; NULL as Null; everything else (dates and
  // times in ISO form included) as the server's text. A numeric beyond a double's range raises
  // EDatabaseError naming the column.
  Variant Column(int index) const;

 private:
  const PGresult* FResult;
  int FRow;
};

class TPgStatement {
 public:
  // Prepares `sql` (exactly one statement, parameters $1, $2, ... whose types the server
  // infers) under `name`; EDatabaseError with the server's message when it does not compile.
  TPgStatement(PGconn* connection, String name, const String& sql);
  TPgStatement(const TPgStatement&) = delete;
  TPgStatement& operator=(const TPgStatement&) = delete;

  // Binds `params` in order and calls `onRow` for each result row; answers how many rows the
  // statement inserted, changed or deleted. Null and Empty bind as NULL, Booleans as true or
  // false, dates as ISO-8601 date-time text. A refused statement raises EDatabaseError with the
  // server's message.
  using TRowReader = std::function<void(const TPgRow&)>;
  int64_t Run(const std::vector<Variant>& params, const TRowReader& onRow = nullptr);
  // As Run, but sends the statements `before` (their rows unread) ahead of it in one round trip
  // (libpq's pipeline mode). The first failure is raised; the statements after it do not run.
  int64_t RunAfter(const std::vector<TPgQueuedRun>& before, const std::vector<Variant>& params,
                   const TRowReader& onRow = nullptr);

 private:
  // Parameters in text form; `Storage` keeps the texts that `Values` points into.
  struct TBound {
    std::vector<String> Storage;
    std::vector<const char*> Values;
  };
  TBound Bound(const std::vector<Variant>& params) const;
  // Sends the statement without waiting for its answer (pipeline mode).
  bool Send(const TBound& bound) const;

  PGconn* FConnection;
  String FName;
  int FParamCount = 0;
};

// A statement and its parameters, waiting to be sent ahead of the next.
struct TPgQueuedRun {
  TPgStatement* Statement;
  std::vector<Variant> Params;
};

// Runs a statement without preparing it (schema set-up, maintenance), as TPgStatement::Run.
int64_t RunUnprepared(PGconn* connection, const String& sql, const std::vector<Variant>& params,
                      const TPgStatement::TRowReader& onRow = nullptr);

// Moves on whenever a statement other than a query finishes on any connection of this process.
int64_t PgWriteEpoch();
// The part of it this thread's statements made.
int64_t PgWritesOfThisThread();

// An identifier quoted for SQL, `"` doubled; one holding NUL raises EDatabaseError.
String QuotedPgIdentifier(std::string_view name);

// The server's primary message for a failed result, or the connection's message.
String PgErrorMessage(PGconn* connection, const PGresult* result);

}  // namespace kav
