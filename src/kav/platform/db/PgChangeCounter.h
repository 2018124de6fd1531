// Change counters for PostgreSQL tables. PostgreSQL has no data version to tell a reader that
// rows changed, so a statement trigger counts every write to a table, in a small table of
// counters beside it (kav_change_counts in the table's schema); a TPgTable compares the count
// with the one it read its rows at, one indexed lookup. The trigger also gives notice on
// kChangeNoticeChannel, so that a table can tell without asking that nobody else wrote.
#pragma once

#include <kav/platform/db/PgConnection.h>

namespace kav {

// Adds the counter table, the trigger function and the table's trigger when missing; repeating
// it changes nothing. Joins a transaction in progress, otherwise runs in one of its own. Needs
// the right to create in the table's schema and to add triggers to the table.
void InstallChangeCounter(TPgConnection* connection, const String& tableName);

}  // namespace kav
