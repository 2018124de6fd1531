#include <kav/platform/db/PgConnection.h>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>

#include <kav/platform/db/DataSet.h>

namespace kav {

namespace {
// A server that does not answer fails the open instead of hanging it.
const char* const kConnectTimeoutSeconds = "10";
// Dates and times come back in ISO form whatever the server's default style.
const char* const kSessionOptions = "-c datestyle=ISO,YMD";

// The server's notices (such as "already exists, skipping") are not errors; nothing is logged.
void IgnoreNotice(void*, const char*) {}

int64_t NextOpenSerial() {
  static std::atomic<int64_t> serial{0};
  return ++serial;
}
}  // namespace

TPgConnection::TPgConnection(TComponent* owner) : TComponent(owner) {}

TPgConnection::~TPgConnection() {
  Disconnect();
}

void TPgConnection::BeforeDestruction() {
  Close();
  TComponent::BeforeDestruction();
}

void TPgConnection::SetSetting(String& setting, const String& value) {
  if (value == setting) return;
  Close();
  setting = value;
}

void TPgConnection::SetHost(const String& host) {
  SetSetting(FHost, host);
}

void TPgConnection::SetPort(const String& port) {
  SetSetting(FPort, port);
}

void TPgConnection::SetDatabaseName(const String& name) {
  SetSetting(FDatabaseName, name);
}

void TPgConnection::SetUserName(const String& name) {
  SetSetting(FUserName, name);
}

void TPgConnection::SetPassword(const String& password) {
  SetSetting(FPassword, password);
}

void TPgConnection::Open() {
  if (FConn) return;
  std::vector<const char*> keys;
  std::vector<const char*> values;
  auto add = [&](const char* key, const char* value) {
    if (!*value) return;
    keys.push_back(key);
    values.push_back(value);
  };
  add("host", FHost.c_str());
  add("port", FPort.c_str());
  add("dbname", FDatabaseName.c_str());
  add("user", FUserName.c_str());
  add("password", FPassword.c_str());
  add("connect_timeout", kConnectTimeoutSeconds);
  add("client_encoding", "UTF8");
  add("options", kSessionOptions);
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname = 0: a database name is never read as a connection string.
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    String message = PgErrorMessage(conn, nullptr);
    PQfinish(conn);
    throw EDatabaseUnreachable(false,
                               "Cannot connect to database '" + FDatabaseName + "': " + message);
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  try {
    RunUnprepared(conn, String("LISTEN ") + kChangeNoticeChannel, {});
  } catch (const EDatabaseError& e) {
    PQfinish(conn);
    throw EDatabaseUnreachable(
        false, "Cannot connect to database '" + FDatabaseName + "': " + e.Message());
  }
  FConn = conn;
  FOpenSerial = NextOpenSerial();
  FNotices.clear();
  FLastNoticeRead = {};
}

void TPgConnection::Close() {
  std::vector<TDataSet*> clients = FClients;
  for (TDataSet* client : clients) client->Close();
  Disconnect();
}

void TPgConnection::Disconnect() {
  FStatements.clear();
  FQueued.clear();
  if (FConn) PQfinish(FConn);
  FConn = nullptr;
}

// The tables stay open: their rows are still good, and their stamps live on the server.
bool TPgConnection::DropBrokenConnection() {
  if (!FConn || PQstatus(FConn) != CONNECTION_BAD) return false;
  Disconnect();
  return true;
}

void TPgConnection::StartTransaction() {
  Run("BEGIN", {});
}

void TPgConnection::Commit() {
  RefuseFailedTransaction();
  Run("COMMIT", {});
}

void TPgConnection::StartTransactionWithNext() {
  RunWithNext("BEGIN");
}

void TPgConnection::CommitWithNext() {
  RefuseFailedTransaction();
  RunWithNext("COMMIT");
}

// The server answers COMMIT of a transaction in which a statement failed by rolling it back
// without an error; the caller must hear that nothing was stored.
void TPgConnection::RefuseFailedTransaction() {
  if (FConn && PQtransactionStatus(FConn) == PQTRANS_INERROR) {
    FQueued.clear();
    Run("ROLLBACK", {});
    throw EDatabaseError("The transaction was rolled back: a statement in it failed");
  }
}

void TPgConnection::RunWithNext(const String& sql, const std::vector<Variant>& params) {
  Open();
  try {
    FQueued.push_back(TPgQueuedRun{&Statement(sql), params});
  } catch (const EDatabaseError& e) {
    if (DropBrokenConnection()) throw EDatabaseUnreachable(true, e.Message());
    throw;
  }
}

void TPgConnection::Rollback() {
  Run("ROLLBACK", {});
}

void TPgConnection::StartSavepoint() {
  RunWithNext("SAVEPOINT kav_write");
}

void TPgConnection::ReleaseSavepoint() {
  Run("RELEASE SAVEPOINT kav_write", {});
}

void TPgConnection::RollbackToSavepoint() {
  Run("ROLLBACK TO SAVEPOINT kav_write", {});
  ReleaseSavepoint();
}

bool TPgConnection::InTransaction() const {
  if (!FConn) return false;
  PGTransactionStatusType status = PQtransactionStatus(FConn);
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void TPgConnection::ExecSQL(const String& sql, const std::vector<Variant>& params) {
  std::vector<TPgQueuedRun> queued = std::exchange(FQueued, {});
  Open();
  try {
    for (const TPgQueuedRun& run : queued) run.Statement->Run(run.Params);
    RunUnprepared(FConn, sql, params);
  } catch (const EDatabaseError& e) {
    if (DropBrokenConnection()) throw EDatabaseUnreachable(true, e.Message());
    throw;
  }
}

int64_t TPgConnection::Run(const String& sql, const std::vector<Variant>& params,
                           const TPgStatement::TRowReader& onRow) {
  std::vector<TPgQueuedRun> queued = std::exchange(FQueued, {});
  // A read on its own may go again on a new connection: it changes nothing, and no
  // transaction of ours died with the old one. Anything else failed is the caller's to retry.
  bool retryable = queued.empty() && !InTransaction() && IsReadStatement(sql);
  bool lost = false;
  try {
    Open();
    return RunOnce(sql, queued, params, onRow, lost);
  } catch (const EDatabaseUnreachable& e) {
    throw EDatabaseUnreachable(!retryable, e.Detail());
  } catch (const EDatabaseError& e) {
    if (!lost) throw;
    if (!retryable) throw EDatabaseUnreachable(true, e.Message());
  }
  Open();
  try {
    return RunOnce(sql, queued, params, onRow, lost);
  } catch (const EDatabaseError& e) {
    if (lost) throw EDatabaseUnreachable(false, e.Message());
    throw;
  }
}

// Runs the statement after the queued ones. A connection found broken is dropped (`lost`), to
// be opened again at the next use; so is one with a pipeline left unread, which cannot take
// another statement.
int64_t TPgConnection::RunOnce(const String& sql, const std::vector<TPgQueuedRun>& queued,
                               const std::vector<Variant>& params,
                               const TPgStatement::TRowReader& onRow, bool& lost) {
  try {
    TPgStatement& statement = Statement(sql);
    return queued.empty() ? statement.Run(params, onRow)
                          : statement.RunAfter(queued, params, onRow);
  } catch (...) {
    bool pipelineLeft = FConn && PQpipelineStatus(FConn) != PQ_PIPELINE_OFF;
    lost = DropBrokenConnection();
    if (pipelineLeft && !lost) Disconnect();
    throw;
  }
}

TPgStatement& TPgConnection::Statement(const String& sql) {
  auto found = FStatements.find(sql);
  if (found == FStatements.end()) {
    String name = "kav_" + IntToStr(static_cast<int64_t>(FStatements.size()) + 1);
    found = FStatements.emplace(sql, std::make_unique<TPgStatement>(FConn, name, sql)).first;
  }
  return *found->second;
}

int64_t TPgConnection::ChangeNotices(int64_t tableId) {
  if (!FConn || PQstatus(FConn) == CONNECTION_BAD) return -1;
  auto now = std::chrono::steady_clock::now();
  if (now - FLastNoticeRead >= kNoticeReadInterval) {
    if (!PQconsumeInput(FConn)) return -1;
    FLastNoticeRead = now;
  }
  // Notices that came in with a statement's answer are already queued: they count at once.
  while (PGnotify* notice = PQnotifies(FConn)) {
    int64_t id = 0;
    const char* payload = notice->extra;
    std::from_chars(payload, payload + std::char_traits<char>::length(payload), id);
    ++FNotices[id];
    PQfreemem(notice);
  }
  auto found = FNotices.find(tableId);
  return found == FNotices.end() ? 0 : found->second;
}

void TPgConnection::AddClient(TDataSet* dataSet) {
  if (std::find(FClients.begin(), FClients.end(), dataSet) == FClients.end())
    FClients.push_back(dataSet);
}

void TPgConnection::RemoveClient(TDataSet* dataSet) {
  std::erase(FClients, dataSet);
}

}  // namespace kav
