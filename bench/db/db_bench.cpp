// What the security pages pay for their tables: reading a whole table, the membership check
// (one Locate per user and group pair), and reading the rows again after another connection
// wrote.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "SQLiteTable.h"

namespace {
constexpr int kUsers = 10000;
constexpr int kGroups = 10;  // 100,000 membership rows
constexpr int kRows = kUsers * kGroups;

String UserName(int i) {
  return "user" + IntToStr(i);
}
String GroupName(int i) {
  return "group" + IntToStr(i);
}

// One database file for the whole run, with a 100,000-row membership table.
class BenchDatabase {
 public:
  BenchDatabase()
      : FPath((std::filesystem::temp_directory_path() /
               ("kav-db-bench-" + std::to_string(getpid()) + ".db"))
                  .string()) {
    TSQLiteConnection* connection = Connect();
    connection->ExecSQL(
        "CREATE TABLE membership (UserName TEXT NOT NULL, GroupName TEXT NOT NULL, "
        "Since DATE, PRIMARY KEY (UserName, GroupName))");
    connection->StartTransaction();
    for (int u = 0; u < kUsers; ++u)
      for (int g = 0; g < kGroups; ++g)
        connection->ExecSQL("INSERT INTO membership VALUES (?1, ?2, '2024-01-31')",
                            {UserName(u), GroupName(g)});
    connection->Commit();
  }
  ~BenchDatabase() {
    FOwner.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(FPath + suffix);
  }

  TSQLiteConnection* Connect() {
    auto* connection = new TSQLiteConnection(FOwner.get());
    connection->SetDatabaseName(FPath);
    return connection;
  }
  TSQLiteTable* Membership(TSQLiteConnection* connection) {
    auto* table = new TSQLiteTable(FOwner.get());
    table->SetConnection(connection);
    table->SetTableName("membership");
    return table;
  }

 private:
  String FPath;
  TOwned<TComponent> FOwner{new TComponent(nullptr)};
};

BenchDatabase& Database() {
  static BenchDatabase db;
  return db;
}
}  // namespace

static void BM_OpenAndIterate100kRows(benchmark::State& state) {
  TSQLiteTable* table = Database().Membership(Database().Connect());
  for (auto _ : state) {
    table->Open();
    TField* user = table->FieldByName("UserName");
    size_t bytes = 0;
    for (table->First(); !table->Eof(); table->Next()) bytes += user->AsString().size();
    benchmark::DoNotOptimize(bytes);
    table->Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  table->Free();
}
BENCHMARK(BM_OpenAndIterate100kRows)->Unit(benchmark::kMillisecond);

// 1,000,000 membership checks on the pair (user, group): every pair of 10,000 users and 100
// groups, one in ten of them a member.
static void BM_MillionPairLocatesOn100kRows(benchmark::State& state) {
  TSQLiteTable* table = Database().Membership(Database().Connect());
  table->Open();
  std::vector<Variant> keys;
  for (int g = 0; g < 100; ++g)
    for (int u = 0; u < kUsers; ++u) keys.push_back(VarArrayOf({UserName(u), GroupName(g)}));
  for (auto _ : state) {
    int found = 0;
    for (const Variant& key : keys) found += table->Locate("UserName;GroupName", key);
    if (found != kRows) state.SkipWithError("wrong number of members found");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  table->Free();
}
BENCHMARK(BM_MillionPairLocatesOn100kRows)->Unit(benchmark::kMillisecond);

// The first Locate after another connection wrote reads all rows and rebuilds the index.
static void BM_ReloadAfterAnotherConnectionsWrite(benchmark::State& state) {
  TSQLiteTable* table = Database().Membership(Database().Connect());
  TSQLiteConnection* other = Database().Connect();
  table->Open();
  table->Locate("UserName;GroupName", VarArrayOf({UserName(0), GroupName(0)}));
  int64_t serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other->ExecSQL("UPDATE membership SET Since = ?1 WHERE rowid = 1", {IntToStr(++serial)});
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        table->Locate("UserName;GroupName", VarArrayOf({UserName(1), GroupName(1)})));
  }
  table->Free();
}
BENCHMARK(BM_ReloadAfterAnotherConnectionsWrite)->Unit(benchmark::kMillisecond);

// A grant: check, then append the row. Own posts keep the index, so no check rebuilds it.
static void BM_LocateThenAppendOn100kRows(benchmark::State& state) {
  TSQLiteTable* table = Database().Membership(Database().Connect());
  table->Open();
  static int serial = 0;
  for (auto _ : state) {
    String user = "new" + IntToStr(++serial);
    if (table->Locate("UserName;GroupName", VarArrayOf({user, GroupName(0)})))
      state.SkipWithError("unexpected member");
    table->AppendRecord({user, GroupName(0)});
  }
  table->Free();
}
BENCHMARK(BM_LocateThenAppendOn100kRows)->Unit(benchmark::kMicrosecond);
