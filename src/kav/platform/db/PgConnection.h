// TPgConnection: one connection to a PostgreSQL database, opened on first use. It caches the
// prepared statements of the tables that use it.
//
// The settings go to libpq as separate keyword/value pairs, never pasted into a connection
// string, so no setting can add another (a DatabaseName such as "x host=elsewhere" is just an
// odd database name). Unset ones take libpq's defaults and environment (PGHOST, PGPORT,
// PGUSER, PGPASSWORD, the password file). The password is not published: streaming never
// writes it into a form file, and no message repeats it.
#pragma once

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include <kav/platform/db/PgStatement.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TDataSet;

// The channel on which the change-counter triggers (InstallChangeCounter) give notice of a
// table's committed writes, with the table's oid as the payload.
inline constexpr const char* kChangeNoticeChannel = "kav_table_changes";

class TPgConnection : public TComponent {
 public:
  KAV_CLASS(TPgConnection, TComponent)

  explicit TPgConnection(TComponent* owner);
  ~TPgConnection() override;

  // Changing a setting closes the connection. Host may name a folder holding the server's
  // Unix socket.
  const String& Host() const { return FHost; }
  void SetHost(const String& host);
  const String& Port() const { return FPort; }
  void SetPort(const String& port);
  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& name);
  const String& UserName() const { return FUserName; }
  void SetUserName(const String& name);
  void SetPassword(const String& password);

  bool Connected() const { return FConn != nullptr; }
  // EDatabaseUnreachable, with libpq's message as its detail, when the server cannot be
  // reached within the connect timeout or refuses the sign-in. An open connection listens for
  // change notices.
  void Open();
  // Closes the tables that use this connection first.
  void Close();

  // Tables posting inside a transaction join it; a write the server refuses there is undone
  // alone, so the transaction stays usable.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;
  // As StartTransaction and Commit, but the statement goes to the server with the next Run, in
  // one round trip; that Run raises its failure, and its own statement then does not run.
  void StartTransactionWithNext();
  void CommitWithNext();
  // A savepoint inside the open transaction, sent with the next Run as above; rolling back to
  // it also releases it.
  void StartSavepoint();
  void ReleaseSavepoint();
  void RollbackToSavepoint();
  // Queues a statement whose rows are not wanted to go with the next Run, as above; it is
  // prepared now. A Run that fails before sending drops the queue.
  void RunWithNext(const String& sql, const std::vector<Variant>& params = {});

  // Runs one statement with parameters $1, $2, ... (schema set-up, maintenance), after those
  // queued for the next Run.
  void ExecSQL(const String& sql, const std::vector<Variant>& params = {});

  // Runs `sql`, prepared once per opening of the connection, and answers how many rows it
  // inserted, changed or deleted. Opens the connection on first use; a connection the server
  // dropped is opened again at the next call. A lost or refused connection raises
  // EDatabaseUnreachable, except that a SELECT outside a transaction, with nothing queued, is
  // sent once more on a new connection first.
  int64_t Run(const String& sql, const std::vector<Variant>& params,
              const TPgStatement::TRowReader& onRow = nullptr);

  // Distinguishes every opening of every connection: notices sent while a connection was
  // closed are lost, so a table that saw another opening cannot trust its count of them.
  int64_t OpenSerial() const { return FOpenSerial; }
  // How many change notices for the table `tableId` arrived since this opening, taking in
  // those waiting on the socket without asking the server. The socket is read at most once
  // per kNoticeReadInterval, so a notice that came just after a read counts at the first call
  // that long after it. -1 when the connection is closed or broken.
  int64_t ChangeNotices(int64_t tableId);
  // A read per call would cost a system call per Locate; a page's rebuild makes a million.
  static constexpr std::chrono::microseconds kNoticeReadInterval{200};

  // Tables register themselves so that Close can close them.
  void AddClient(TDataSet* dataSet);
  void RemoveClient(TDataSet* dataSet);

 protected:
  void BeforeDestruction() override;

 private:
  void SetSetting(String& setting, const String& value);
  bool DropBrokenConnection();  // whether it was broken
  int64_t RunOnce(const String& sql, const std::vector<TPgQueuedRun>& queued,
                  const std::vector<Variant>& params, const TPgStatement::TRowReader& onRow,
                  bool& lost);
  TPgStatement& Statement(const String& sql);
  void RefuseFailedTransaction();
  void Disconnect();

  String FHost;
  String FPort;
  String FDatabaseName;
  String FUserName;
  String FPassword;
  PGconn* FConn = nullptr;
  int64_t FOpenSerial = 0;
  std::chrono::steady_clock::time_point FLastNoticeRead;
  std::unordered_map<int64_t, int64_t> FNotices;  // by table oid
  std::unordered_map<String, std::unique_ptr<TPgStatement>> FStatements;
  std::vector<TPgQueuedRun> FQueued;  // for the next Run
  std::vector<TDataSet*> FClients;
};

}  // namespace kav
