#include <kav/core-contract/uKavSqlAuditStore.h>

#include <kav/platform/rtl/SysUtils.h>

#include <limits>

namespace kav {

const char* const kAuditEntryColumns =
    R"("At", "UserName", "ClientAddress", "Action", "Object", "Before", "After")";
const char* const kAuditKeyColumns = R"("ActorKey", "UserKey", "GroupKey", "PermissionKey")";

namespace {
String Placeholders(char marker, int count) {
  String list;
  for (int i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + String(1, marker) + IntToStr(i);
  return list;
}

TkavAuditEntry EntryOf(const std::vector<Variant>& row) {
  return TkavAuditEntry{row[0].AsInteger(), row[1].AsInteger(), row[2].AsString(),
                        row[3].AsString(),  row[4].AsString(),  row[5].AsString(),
                        row[6].AsString(),  row[7].AsString()};
}

// The millisecond beyond which ids would leave the range of int64_t.
constexpr int64_t kLastMillisecond =
    std::numeric_limits<int64_t>::max() / TkavSqlAuditStore::kIdsPerMillisecond;

int64_t IdAt(int64_t at, int64_t serial) {
  if (at > kLastMillisecond) return std::numeric_limits<int64_t>::max();
  if (at < -kLastMillisecond) return std::numeric_limits<int64_t>::min();
  return at * TkavSqlAuditStore::kIdsPerMillisecond + serial;
}
}  // namespace

int64_t TkavSqlAuditStore::FirstIdAt(int64_t at) {
  return IdAt(at, 0);
}

int64_t TkavSqlAuditStore::LastIdAt(int64_t at) {
  return IdAt(at, kIdsPerMillisecond - 1);
}

// Newest first is by id, so each filter reads down one tree from its start: the table alone, or
// the index of who acted, of a subject or of the action, whose entries follow the key in id
// order.
String AuditPageSql(const TkavAuditFilter& filter, int64_t beforeId, int count, char marker,
                    std::vector<Variant>& params, const String& schema, const char* pendingTable) {
  String where;
  auto add = [&](const char* condition, Variant value) {
    params.push_back(std::move(value));
    where += (where.empty() ? " WHERE " : " AND ") + String(condition) + marker +
             IntToStr(static_cast<int64_t>(params.size()));
  };
  if (!filter.UserName.empty()) add(R"("ActorKey" = )", UpperCaseAZ(filter.UserName));
  if (!filter.Subject.empty()) {
    const char* column = filter.SubjectKind == askGroup        ? R"("GroupKey" = )"
                         : filter.SubjectKind == askPermission ? R"("PermissionKey" = )"
                                                               : R"("UserKey" = )";
    add(column, UpperCaseAZ(filter.Subject));
  }
  if (!filter.Action.empty()) add(R"("Action" = )", filter.Action);
  if (filter.From != 0) add(R"("ID" >= )", TkavSqlAuditStore::FirstIdAt(filter.From));
  if (filter.To != 0) add(R"("ID" <= )", TkavSqlAuditStore::LastIdAt(filter.To));
  if (beforeId != 0) add(R"("ID" < )", beforeId);
  params.push_back(static_cast<int64_t>(count));
  const String limit =
      " LIMIT " + String(1, marker) + IntToStr(static_cast<int64_t>(params.size()));
  auto newestOf = [&](const char* table) {
    return String(R"(SELECT "ID", )") + kAuditEntryColumns + " FROM " + schema + "\"" + table +
           "\"" + where + R"( ORDER BY "ID" DESC)" + limit;
  };
  if (!pendingTable) return newestOf("AuditTrail");
  return "SELECT * FROM (" + newestOf("AuditTrail") + ") UNION ALL SELECT * FROM (" +
         newestOf(pendingTable) + ") ORDER BY 1 DESC" + limit;
}

std::vector<Variant> AuditInsertParams(const TkavAuditEntry& entry) {
  return {entry.At,
          entry.UserName,
          entry.ClientAddress,
          entry.Action,
          entry.Object,
          entry.Before,
          entry.After,
          UpperCaseAZ(entry.UserName),
          UpperCaseAZ(entry.AboutUser),
          UpperCaseAZ(entry.AboutGroup),
          UpperCaseAZ(entry.AboutPermission)};
}

namespace {
String InList(std::initializer_list<const char*> actions) {
  String list;
  for (const char* action : actions) list += (list.empty() ? "'" : ", '") + String(action) + "'";
  return "(" + list + ")";
}
}  // namespace

std::vector<String> AuditKeyFillSql(const String& table,
                                    const std::function<String(const String&)>& fold,
                                    const char* position) {
  using namespace kavAudit;
  const String at = String(position) + R"(("Object", ': '))";
  const String holder = fold(R"(substr("Object", 1, )" + at + " - 1)");
  const String other = fold(R"(substr("Object", )" + at + " + 2)");
  const String object = fold(R"("Object")");
  const String update = "UPDATE " + table + " SET ";
  return {
      update + R"("ActorKey" = )" + fold(R"("UserName")"),
      update + R"("UserKey" = )" + object + R"( WHERE "Action" IN )" +
          InList({SignIn, SignInRefused, SignOut, OwnPasswordChanged, PasswordSetByAdministrator,
                  UserAdded, UserEdited, UserRemoved, SessionEnded}),
      update + R"("GroupKey" = )" + object + R"( WHERE "Action" IN )" +
          InList({GroupAdded, GroupEdited, GroupRemoved}),
      update + R"("PermissionKey" = )" + object + R"( WHERE "Action" IN )" +
          InList({PermissionAdded, PermissionEdited, PermissionRemoved, PolicyRecorded,
                  PolicyChanged, PolicyRemoved}),
      update + R"("UserKey" = )" + holder + R"(, "PermissionKey" = )" + other + " WHERE " + at +
          R"( > 0 AND "Action" IN )" + InList({GrantedToUser, RevokedFromUser}),
      update + R"("GroupKey" = )" + holder + R"(, "PermissionKey" = )" + other + " WHERE " + at +
          R"( > 0 AND "Action" IN )" + InList({GrantedToGroup, RevokedFromGroup}),
      update + R"("UserKey" = )" + holder + R"(, "GroupKey" = )" + other + " WHERE " + at +
          R"( > 0 AND "Action" IN )" + InList({MemberAdded, MemberRemoved}),
  };
}

// Each step finds the next action above the last one by the action's index: a skip, not a scan.
String AuditActionsSql(const String& schema, const char* pendingTable) {
  const String trail = schema + R"("AuditTrail")";
  String sql =
      R"(WITH RECURSIVE a(x) AS (SELECT min("Action") FROM )" + trail +
      R"( UNION ALL SELECT (SELECT min("Action") FROM )" + trail +
      R"( WHERE "Action" > a.x) FROM a WHERE a.x IS NOT NULL) SELECT x FROM a WHERE x IS NOT NULL)";
  if (pendingTable) sql += R"( UNION SELECT "Action" FROM )" + schema + "\"" + pendingTable + "\"";
  return sql + " ORDER BY 1";
}

TkavSqlAuditStore::TCounts TkavSqlAuditStore::CountsOf(const TRow& row) {
  TCounts counts;
  counts.Now = row[0].AsInteger();
  if (!row[1].IsNull()) counts.Noted = row[1].AsInteger();
  return counts;
}

TkavSqlAuditStore::TkavSqlAuditStore(char marker, const String& newIdSql, const String& counterRow,
                                     const String& schema, const char* pendingTable)
    : FMarker(marker),
      FSchema(schema),
      FPendingTable(pendingTable),
      FInsertEntrySql("INSERT INTO " + schema + "\"" +
                      (pendingTable ? pendingTable : "AuditTrail") + R"(" ("ID", )" +
                      kAuditEntryColumns + ", " + kAuditKeyColumns + ") VALUES (" + newIdSql +
                      ", " + Placeholders(marker, kAuditInsertParamCount) + ")"),
      FNoteCountSql("UPDATE " + schema + "kav_change_counts SET noted = " + String(1, marker) +
                    "2 WHERE " + counterRow) {}

// Inside the write's transaction when a table's hook calls it; otherwise a statement of its own.
void TkavSqlAuditStore::Append(const TkavAuditEntry& entry) {
  Run(FInsertEntrySql, AuditInsertParams(entry));
  Appended();
}

// A write of one row moves its table's count by one; more means that someone else wrote the
// table since the trail last noted it.
void TkavSqlAuditStore::AppendWrite(TDataSet* table, const std::vector<TkavAuditEntry>& entries,
                                    const TForeignRecorder& foreign) {
  String key = CounterKey(table);
  if (key.empty()) {
    for (const TkavAuditEntry& entry : entries) Append(entry);
    return;
  }
  TCounts counts = NoteWrite(key, entries.empty() ? nullptr : &entries.front());
  if (counts.Now && counts.Noted && *counts.Noted != *counts.Now - 1) foreign(key);
  for (size_t i = 1; i < entries.size(); ++i) Append(entries[i]);
}

void TkavSqlAuditStore::NoteCount(const String& key, int64_t count) {
  Run(FNoteCountSql, {key, count});
}

std::vector<TkavAuditEntry> TkavSqlAuditStore::Page(const TkavAuditFilter& filter, int64_t beforeId,
                                                    int count) {
  std::vector<Variant> params;
  String sql = AuditPageSql(filter, beforeId, count, FMarker, params, FSchema, FPendingTable);
  std::vector<TkavAuditEntry> entries;
  Run(sql, params, [&](const TRow& row) { entries.push_back(EntryOf(row)); });
  return entries;
}

std::vector<String> TkavSqlAuditStore::Actions() {
  std::vector<String> actions;
  Run(AuditActionsSql(FSchema, FPendingTable), {},
      [&](const TRow& row) { actions.push_back(row[0].AsString()); });
  return actions;
}

void TkavSqlAuditStore::DeleteOlderThan(int64_t at) {
  const String older = String(R"(" WHERE "ID" < )") + FMarker + "1";
  InTransaction([&] {
    Run("DELETE FROM " + FSchema + R"("AuditTrail)" + older, {FirstIdAt(at)});
    if (FPendingTable)
      Run("DELETE FROM " + FSchema + "\"" + FPendingTable + older, {FirstIdAt(at)});
  });
}

// A table seen the first time is only noted; a count that did not move is not written again.
void TkavSqlAuditStore::CheckForeignChanges(const std::vector<TDataSet*>& tables,
                                            const TForeignRecorder& record) {
  if (!HasCounters()) return;
  InTransaction([&] {
    for (TDataSet* table : tables) {
      String key = CounterKey(table);
      if (key.empty()) continue;
      TCounts counts = ReadCounts(key);
      if (!counts.Now || counts.Noted == counts.Now) continue;
      if (counts.Noted) record(key);
      NoteCount(key, *counts.Now);
    }
  });
}

}  // namespace kav
