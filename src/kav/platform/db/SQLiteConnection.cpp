#include <kav/platform/db/SQLiteConnection.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <kav/platform/db/DataSet.h>

namespace kav {

namespace {
// Distinguishes every opening of every connection, so a stamp from before a reopen never
// matches one taken after it.
int64_t NextOpenSerial() {
  static std::atomic<int64_t> serial{0};
  return ++serial;
}

// The file could not be opened or read (gone, unreadable, the disk failed), as against a
// statement or a file the database refuses.
bool FileUnreachable(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM;
}
}  // namespace

TSQLiteConnection::TSQLiteConnection(TComponent* owner) : TComponent(owner) {}

TSQLiteConnection::~TSQLiteConnection() {
  FStatements.clear();
  if (FDb) sqlite3_close_v2(FDb);
}

void TSQLiteConnection::BeforeDestruction() {
  Close();
  TComponent::BeforeDestruction();
}

void TSQLiteConnection::SetBusyTimeoutMs(int milliseconds) {
  FBusyTimeoutMs = milliseconds;
  if (FDb) sqlite3_busy_timeout(FDb, FBusyTimeoutMs);
}

void TSQLiteConnection::SetDatabaseName(const String& name) {
  if (name == FDatabaseName) return;
  Close();
  FDatabaseName = name;
}

namespace {
// The file holds password hashes: a new one is readable by its owner only (SQLite would make it
// as the umask allows), and SQLite gives its journal, WAL and shared-memory files the same mode.
void CreateOwnerOnly(const String& path) {
  if (path == ":memory:") return;
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);  // an existing file keeps its mode; other failures SQLite reports
}
}  // namespace

void TSQLiteConnection::Open() {
  if (FDb) return;
  if (FDatabaseName.empty()) throw EDatabaseError("Missing DatabaseName");
  // SQLite may be built to read names starting "file:" as URIs, whose options could change how
  // the file is opened; the name is a path, so such a name is made plainly relative.
  String path = FDatabaseName.starts_with("file:") ? "./" + FDatabaseName : FDatabaseName;
  sqlite3* db = nullptr;
  // A design host only looks at a form's database: a name that leads nowhere (a relative name
  // from another working folder) must not leave an empty database there.
  int flags = SQLITE_OPEN_READWRITE | (Designing() ? 0 : SQLITE_OPEN_CREATE);
  if (flags & SQLITE_OPEN_CREATE) CreateOwnerOnly(path);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    String message = "Cannot open database '" + FDatabaseName + "' at " +
                     std::filesystem::absolute(path).lexically_normal().string() + ": " +
                     (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    // A file that is not there is a wrong name, not a database out of reach.
    std::error_code ignored;
    if (FileUnreachable(rc) && std::filesystem::exists(path, ignored))
      throw EDatabaseUnreachable(false, message);
    throw EDatabaseError(message);
  }
  sqlite3_busy_timeout(db, FBusyTimeoutMs);
  FDb = db;
  FOpenSerial = NextOpenSerial();
  FWalHeaderSeen = false;
  try {
    TSQLiteStatement(FDb, "PRAGMA journal_mode=WAL").Run({});
    FWal = QueryWalMode();
  } catch (const EDatabaseError& e) {
    bool unreachable = FileUnreachable(sqlite3_errcode(FDb));
    Close();
    String message = "Cannot open database '" + FDatabaseName + "': " + e.Message();
    if (unreachable) throw EDatabaseUnreachable(false, message);
    throw EDatabaseError(message);
  }
}

void TSQLiteConnection::Close() {
  std::vector<TDataSet*> clients = FClients;
  for (TDataSet* client : clients) client->Close();
  FStatements.clear();
  if (FDb) sqlite3_close_v2(FDb);
  FDb = nullptr;
  FWal = false;
}

// Not a write in itself, though SQLite does not count BEGIN IMMEDIATE as read-only.
void TSQLiteConnection::StartTransaction() {
  Statement("BEGIN IMMEDIATE").Run({});
}

void TSQLiteConnection::Commit() {
  Run("COMMIT", {});
}

// Tables may hold rows written inside the transaction, and the change counters went back with
// it, so they cannot tell: counting the rollback makes every table read the file again. It is
// counted first, so a rollback that fails still makes them look.
void TSQLiteConnection::Rollback() {
  ++FRollbackCount;
  Run("ROLLBACK", {});
}

void TSQLiteConnection::StartReadTransaction() {
  Run("BEGIN", {});
}

void TSQLiteConnection::StartSavepoint() {
  Run("SAVEPOINT kav_write", {});
}

void TSQLiteConnection::ReleaseSavepoint() {
  Run("RELEASE kav_write", {});
}

void TSQLiteConnection::RollbackToSavepoint() {
  Run("ROLLBACK TO kav_write", {});
  ReleaseSavepoint();
}

bool TSQLiteConnection::InTransaction() const {
  return FDb && !sqlite3_get_autocommit(FDb);
}

void TSQLiteConnection::ExecSQL(const String& sql, const std::vector<Variant>& params) {
  Open();
  TSQLiteStatement statement(FDb, sql);
  statement.Run(params);
  if (statement.Writes()) ++FWriteCount;
  // A pragma may change the journal mode, which decides how DataStamp may look for changes.
  if (UpperCaseAZ(sql).find("PRAGMA") != String::npos) {
    FWal = QueryWalMode();
    FWalHeaderSeen = false;
  }
}

bool TSQLiteConnection::QueryWalMode() {
  String mode;
  TSQLiteStatement(FDb, "PRAGMA journal_mode").Run({}, [&](const TSQLiteStatement& row) {
    mode = row.Column(0).AsString();
  });
  return SameText(mode, "wal");
}

TSQLiteStatement& TSQLiteConnection::Statement(const String& sql) {
  Open();
  auto found = FStatements.find(sql);
  if (found != FStatements.end()) return *found->second;
  auto statement = std::make_unique<TSQLiteStatement>(FDb, sql);
  return *FStatements.emplace(sql, std::move(statement)).first->second;
}

void TSQLiteConnection::Run(const String& sql, const std::vector<Variant>& params,
                            const TSQLiteStatement::TRowReader& onRow) {
  bool changeLost = InTransaction() || !IsReadStatement(sql);
  try {
    TSQLiteStatement& statement = Statement(sql);
    statement.Run(params, onRow);
    if (statement.Writes()) ++FWriteCount;
  } catch (const EDatabaseUnreachable& e) {
    throw EDatabaseUnreachable(changeLost, e.Detail());
  } catch (const EDatabaseError& e) {
    if (FDb && FileUnreachable(sqlite3_errcode(FDb)))
      throw EDatabaseUnreachable(changeLost, e.Message());
    throw;
  }
}

// PRAGMA data_version starts a read transaction, which costs two file-lock system calls; the
// membership check asks before each of its many locates. In WAL mode every commit, from any
// connection, rewrites the WAL index header that SQLite keeps in shared memory, so while the
// header reads as it did before the last query, nothing was committed since and the query can
// be skipped. The header is read before the query: a commit slipping in between shows as a
// changed header next time.
TSQLiteDataStamp TSQLiteConnection::DataStamp() {
  Open();
  TWalIndexHeader header;
  bool haveHeader = ReadWalIndexHeader(header);
  if (!haveHeader || !FWalHeaderSeen || header != FWalHeader) {
    Statement("PRAGMA data_version").Run({}, [&](const TSQLiteStatement& row) {
      FDataVersion = row.ColumnInteger(0);
    });
    FWalHeaderSeen = haveHeader;
    FWalHeader = header;
  }
  return TSQLiteDataStamp{FOpenSerial, FDataVersion, FWriteCount, FRollbackCount};
}

// The first copy of the header at the start of the shared-memory WAL index (its layout is
// part of SQLite's documented file formats). Torn reads only make a change appear.
bool TSQLiteConnection::ReadWalIndexHeader(TWalIndexHeader& header) const {
  if (!FWal) return false;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(FDb, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
    return false;
  constexpr int kWalIndexRegionSize = 32768;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kWalIndexRegionSize, 0, &region) != SQLITE_OK || !region)
    return false;
  auto* bytes = static_cast<const volatile unsigned char*>(region);
  for (size_t i = 0; i < header.size(); ++i) header[i] = bytes[i];
  return true;
}

int64_t TSQLiteConnection::LastInsertRowId() const {
  return sqlite3_last_insert_rowid(FDb);
}

int64_t TSQLiteConnection::Changes() const {
  return sqlite3_changes64(FDb);
}

void TSQLiteConnection::AddClient(TDataSet* dataSet) {
  if (std::find(FClients.begin(), FClients.end(), dataSet) == FClients.end())
    FClients.push_back(dataSet);
}

void TSQLiteConnection::RemoveClient(TDataSet* dataSet) {
  std::erase(FClients, dataSet);
}

}  // namespace kav
