// Change counters for SQLite tables. The file's data version says only that something in the
// file changed; row triggers count the writes to each table in a small table beside them
// (kav_change_counts), so a table can tell whether its own rows changed, whoever wrote them:
// this connection, another one, or another program.
#pragma once

#include <kav/platform/db/SQLiteConnection.h>

namespace kav {

// The key of the table's counter (its name as the schema stores it), after adding the counter
// table, the table's row and its triggers when missing; repeating it changes nothing. Empty
// when the table can have no counter: not a table of the main schema (a view, a temporary
// table), a transaction in progress (a schema change must not join it and be rolled back with
// it), or a file this connection cannot change.
String EnsureSQLiteChangeCounter(TSQLiteConnection& connection, const String& tableName);

// The number of writes counted for the table of `key`.
int64_t SQLiteChangeCount(TSQLiteConnection& connection, const String& key);

}  // namespace kav
