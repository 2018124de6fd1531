#include <kav/platform/db/SQLiteChangeCounter.h>
#include <kav/platform/db/Transaction.h>

#include <optional>

namespace kav {

namespace {
const char* const kCounterTable = "kav_change_counts";
const char* const kEvents[] = {"insert", "update", "delete"};

String Quoted(std::string_view text, char quote) {
  String quoted(1, quote);
  for (char c : text) {
    if (c == quote) quoted += quote;
    quoted += c;
  }
  return quoted + quote;
}

String TriggerName(const char* event, const String& key) {
  return "kav_count_" + String(event) + "_" + key;
}

// The table's name as stored: SQLite matches table names without case (A-Z only).
std::optional<String> StoredName(TSQLiteConnection& connection, const String& tableName) {
  std::optional<String> name;
  connection.Run("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                 {tableName},
                 [&](const TSQLiteStatement& row) { name = row.Column(0).AsString(); });
  return name;
}

bool IsInstalled(TSQLiteConnection& connection, const String& key) {
  int64_t triggers = 0;
  connection.Run(
      "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (?1, ?2, ?3)",
      {TriggerName(kEvents[0], key), TriggerName(kEvents[1], key), TriggerName(kEvents[2], key)},
      [&](const TSQLiteStatement& row) { triggers = row.ColumnInteger(0); });
  if (triggers != 3) return false;
  bool counted = false;
  connection.Run("SELECT 1 FROM " + String(kCounterTable) + " WHERE table_name = ?1", {key},
                 [&](const TSQLiteStatement&) { counted = true; });
  return counted;
}

void Install(TSQLiteConnection& connection, const String& key) {
  // `noted` is the application's: the count it has accounted for (an audit trail notes its own
  // writes there, on the page the counter's row already dirties); nothing is owed from before
  // the counting began.
  connection.ExecSQL("CREATE TABLE IF NOT EXISTS " + String(kCounterTable) +
                     " (table_name TEXT PRIMARY KEY, changes INTEGER NOT NULL, noted INTEGER)");
  connection.ExecSQL("INSERT OR IGNORE INTO " + String(kCounterTable) +
                         " (table_name, changes, noted) VALUES (?1, 0, 0)",
                     {key});
  // A trigger's body takes no parameters: the key enters it as a quoted literal.
  for (const char* event : kEvents)
    connection.ExecSQL(
        "CREATE TRIGGER IF NOT EXISTS " + Quoted(TriggerName(event, key), '"') + " AFTER " + event +
        " ON " + Quoted(key, '"') + " BEGIN UPDATE " + kCounterTable +
        " SET changes = changes + 1 WHERE table_name = " + Quoted(key, '\'') + "; END");
}
}  // namespace

String EnsureSQLiteChangeCounter(TSQLiteConnection& connection, const String& tableName) {
  std::optional<String> key = StoredName(connection, tableName);
  if (!key || SameText(*key, kCounterTable)) return {};
  if (IsInstalled(connection, *key)) return *key;
  if (connection.InTransaction()) return {};
  try {
    auto transaction = TTransaction<TSQLiteConnection>::Begin(connection);
    Install(connection, *key);
    transaction.Commit();
  } catch (const EDatabaseError&) {
    // A file opened read-only, or a schema this connection may not change: the table falls
    // back to treating any change of the file as its own.
    return {};
  }
  return *key;
}

int64_t SQLiteChangeCount(TSQLiteConnection& connection, const String& key) {
  std::optional<int64_t> count;
  connection.Run("SELECT changes FROM " + String(kCounterTable) + " WHERE table_name = ?1", {key},
                 [&](const TSQLiteStatement& row) { count = row.ColumnInteger(0); });
  if (!count) throw EDatabaseError("Table '" + key + "' has lost its change counter");
  return *count;
}

}  // namespace kav
