// TSQLiteConnection: one connection to an SQLite database file, opened on first use in WAL
// mode with a busy timeout. It caches the prepared statements of the tables that use it.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include <kav/platform/db/SQLiteStatement.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TDataSet;

// What a table compares to tell whether anything may have changed: which opening of the
// connection, the file's data version (moved by other connections' commits), this connection's
// own write count and its count of rolled-back transactions.
struct TSQLiteDataStamp {
  int64_t OpenSerial = 0;
  int64_t DataVersion = 0;
  int64_t WriteCount = 0;
  int64_t RollbackCount = 0;
  bool operator==(const TSQLiteDataStamp&) const = default;
};

class TSQLiteConnection : public TComponent {
 public:
  KAV_CLASS(TSQLiteConnection, TComponent)

  explicit TSQLiteConnection(TComponent* owner);
  ~TSQLiteConnection() override;

  // The file's path, taken as it is (no URI). Changing it closes the connection.
  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& name);

  // How long a statement waits for another connection's write lock (SQLite retries meanwhile)
  // before it fails with an EDatabaseError that says the file was busy; the statement then
  // changed nothing. 5 seconds by default.
  int BusyTimeoutMs() const { return FBusyTimeoutMs; }
  void SetBusyTimeoutMs(int milliseconds);

  bool Connected() const { return FDb != nullptr; }
  // EDatabaseUnreachable, with SQLite's message as its detail, when the file cannot be opened
  // or read; EDatabaseError when it is not a database or cannot be put in WAL mode.
  void Open();
  // Closes the tables that use this connection first.
  void Close();

  // A transaction holding the write lock from its start (BEGIN IMMEDIATE), so it never fails
  // later for a snapshot that another connection has moved on from. Tables posting inside it
  // join it.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;
  // A deferred transaction, for several reads from one snapshot.
  void StartReadTransaction();
  // A savepoint inside the open transaction; rolling back to it also releases it.
  void StartSavepoint();
  void ReleaseSavepoint();
  void RollbackToSavepoint();

  // Runs one statement with bound parameters (schema set-up, maintenance).
  void ExecSQL(const String& sql, const std::vector<Variant>& params = {});

  // The statement for `sql`, prepared once per opening of the connection; opens it on first
  // use.
  TSQLiteStatement& Statement(const String& sql);
  // Runs a statement of the cache, counting it as a write of this connection when it can
  // change the database. For the tables' own statements and for reads; pragmas go through
  // ExecSQL. A file that cannot be opened or read raises EDatabaseUnreachable; the next call
  // tries again.
  void Run(const String& sql, const std::vector<Variant>& params,
           const TSQLiteStatement::TRowReader& onRow = nullptr);
  // Cheap while nothing was committed: see the comment in the .cpp.
  TSQLiteDataStamp DataStamp();
  int64_t LastInsertRowId() const;
  int64_t Changes() const;

  // Tables register themselves so that Close can close them.
  void AddClient(TDataSet* dataSet);
  void RemoveClient(TDataSet* dataSet);

 protected:
  void BeforeDestruction() override;

 private:
  using TWalIndexHeader = std::array<unsigned char, 48>;
  bool ReadWalIndexHeader(TWalIndexHeader& header) const;
  bool QueryWalMode();

  String FDatabaseName;
  int FBusyTimeoutMs = 5000;
  sqlite3* FDb = nullptr;
  bool FWal = false;
  bool FWalHeaderSeen = false;
  TWalIndexHeader FWalHeader{};
  int64_t FDataVersion = 0;
  int64_t FOpenSerial = 0;
  int64_t FWriteCount = 0;
  int64_t FRollbackCount = 0;
  std::unordered_map<String, std::unique_ptr<TSQLiteStatement>> FStatements;
  std::vector<TDataSet*> FClients;
};

}  // namespace kav
