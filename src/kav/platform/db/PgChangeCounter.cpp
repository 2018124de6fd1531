#include <kav/platform/db/PgChangeCounter.h>
#include <kav/platform/db/Transaction.h>

namespace kav {

namespace {
// Serialises installs: concurrent CREATE ... IF NOT EXISTS of the same object can still clash.
const char* const kInstallLock = "SELECT pg_advisory_xact_lock(7305810452)";

// The function's body names nothing from outside: it finds the counter table through the schema
// of the table that fired it.
String CountChangeFunction(const String& schema) {
  return "CREATE OR REPLACE FUNCTION " + schema + R"(.kav_count_change()
  RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  EXECUTE format('UPDATE %I.kav_change_counts SET changes = changes + 1 WHERE table_id = $1',
                 TG_TABLE_SCHEMA) USING TG_RELID;
  PERFORM pg_notify(')" +
         kChangeNoticeChannel + R"(', TG_RELID::text);
  RETURN NULL;
END
$body$)";
}

void Install(TPgConnection* connection, const String& tableName) {
  connection->Run(kInstallLock, {});
  int64_t tableId = 0;
  String schema, table;
  connection->Run(
      "SELECT c.oid::int8, n.nspname::text, c.relname::text FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = to_regclass($1)",
      {QuotedPgIdentifier(tableName)}, [&](const TPgRow& row) {
        tableId = row.Column(0).AsInteger();
        schema = QuotedPgIdentifier(row.Column(1).AsString());
        table = schema + "." + QuotedPgIdentifier(row.Column(2).AsString());
      });
  if (!tableId) throw EDatabaseError("Table '" + tableName + "' not found");
  // `noted` is the application's: the count it has accounted for (an audit trail notes its own
  // writes there, in the row the counter's update already locks); nothing is owed from before
  // the counting began.
  connection->ExecSQL(
      "CREATE TABLE IF NOT EXISTS " + schema +
      ".kav_change_counts (table_id oid PRIMARY KEY, changes bigint NOT NULL, noted bigint)");
  connection->ExecSQL(CountChangeFunction(schema));
  connection->ExecSQL("INSERT INTO " + schema +
                          ".kav_change_counts (table_id, changes, noted) VALUES ($1, 0, 0) "
                          "ON CONFLICT (table_id) DO NOTHING",
                      {tableId});
  connection->ExecSQL(
      "CREATE OR REPLACE TRIGGER kav_count_change AFTER INSERT OR UPDATE OR "
      "DELETE OR TRUNCATE ON " +
      table + " FOR EACH STATEMENT EXECUTE FUNCTION " + schema + ".kav_count_change()");
}
}  // namespace

void InstallChangeCounter(TPgConnection* connection, const String& tableName) {
  using TScope = TTransaction<TPgConnection>;
  TScope transaction =
      connection->InTransaction() ? TScope::Join(*connection) : TScope::Begin(*connection);
  Install(connection, tableName);
  transaction.Commit();
}

}  // namespace kav
