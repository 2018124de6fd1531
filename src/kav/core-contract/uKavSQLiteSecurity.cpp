#include <kav/core-contract/uKavSQLiteSecurity.h>
#include <kav/platform/db/Transaction.h>

#include <kav/core-contract/uKavDeviceCookie.h>
#include <kav/core-contract/uKavSQLiteAudit.h>

#include <map>

namespace kav {

namespace {
const char* const kTableNames[kavSecurityTableCount] = {
    "Users", "UserPermissions", "Groups", "GroupPermissions", "GroupMembership", "Permissions"};

const char* const kThrottleTable = R"(CREATE TABLE IF NOT EXISTS "SignInThrottle" (
         Subject TEXT PRIMARY KEY,
         Failures INTEGER NOT NULL,
         LastFailure INTEGER NOT NULL))";
const char* const kThrottleIndex =
    R"(CREATE INDEX IF NOT EXISTS "SignInThrottleByLast" ON "SignInThrottle" (LastFailure))";

const char* const kDeviceSecretTable = R"(CREATE TABLE IF NOT EXISTS "DeviceSecret" (
         ID INTEGER PRIMARY KEY CHECK (ID = 1),
         Secret TEXT NOT NULL))";

const char* const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS "Users" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL UNIQUE,
         FullName TEXT,
         Password TEXT,
         AccessCount INTEGER NOT NULL DEFAULT 0,
         CreatedDate DATE,
         CreatedTime TIME,
         Enabled BOOLEAN NOT NULL DEFAULT 1,
         LastAccess DATE,
         LastAccessTime TIME))",
    R"(CREATE TABLE IF NOT EXISTS "UserPermissions" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (UserName, Permission)))",
    R"(CREATE TABLE IF NOT EXISTS "Groups" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL UNIQUE,
         Description TEXT))",
    R"(CREATE TABLE IF NOT EXISTS "GroupPermissions" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (GroupName, Permission)))",
    R"(CREATE TABLE IF NOT EXISTS "GroupMembership" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         GroupName TEXT NOT NULL,
         UNIQUE (UserName, GroupName)))",
    R"(CREATE TABLE IF NOT EXISTS "Permissions" (
         ID INTEGER PRIMARY KEY,
         Permission TEXT NOT NULL UNIQUE,
         Item TEXT,
         Action INTEGER,
         FormName TEXT))",
    kThrottleTable,
    kThrottleIndex,
    kDeviceSecretTable,
};

// Where a store keeps how many attempts at a subject are being checked, beside its failures.
const String kCheckingPrefix = "checking:";

// Failed password checks, counted for every process on the file. Kept on a connection of its
// own, shared by the sessions of a process, so that counting never makes their tables stale.
class TSQLiteThrottleStore : public TkavThrottleStore {
 public:
  explicit TSQLiteThrottleStore(const String& file) : FConnection(new TSQLiteConnection(nullptr)) {
    FConnection->SetDatabaseName(file);
  }

  static std::shared_ptr<TSQLiteThrottleStore> ForFile(const String& file) {
    static std::mutex lock;
    static std::map<String, std::weak_ptr<TSQLiteThrottleStore>> stores;
    std::lock_guard guard(lock);
    std::shared_ptr<TSQLiteThrottleStore> store = stores[file].lock();
    if (!store) stores[file] = store = std::make_shared<TSQLiteThrottleStore>(file);
    return store;
  }

  TkavFailures Read(const String& subject, int64_t since) override {
    std::lock_guard guard(FLock);
    Prepare();
    return ReadLocked(subject, since);
  }

  void Add(const String& subject, int64_t now, int64_t since) override {
    std::lock_guard guard(FLock);
    Prepare();
    AddLocked(subject, now, since);
  }

  void Clear(const String& subject) override {
    std::lock_guard guard(FLock);
    Prepare();
    FConnection->Run(R"(DELETE FROM "SignInThrottle" WHERE Subject = ?)", {subject});
  }

  std::vector<std::pair<String, TkavFailures>> Recent(int64_t since) override {
    std::lock_guard guard(FLock);
    Prepare();
    std::vector<std::pair<String, TkavFailures>> recent;
    FConnection->Run(
        R"(SELECT Subject, Failures, LastFailure FROM "SignInThrottle" WHERE LastFailure >= ?)",
        {since}, [&recent](const TSQLiteStatement& row) {
          recent.emplace_back(row.Column(0).AsString(),
                              TkavFailures{row.ColumnInteger(1), row.ColumnInteger(2)});
        });
    return recent;
  }

  // BEGIN IMMEDIATE: the read and the reservation hold the file's write lock together, for
  // every process on it. The attempts being checked are a row of their own.
  TkavAttempts Reserve(const String& subject, int64_t now, int64_t since, int64_t staleBefore,
                       const std::function<bool(const TkavAttempts&)>& allowed) override {
    std::lock_guard guard(FLock);
    Prepare();
    auto transaction = TTransaction<TSQLiteConnection>::Begin(*FConnection);
    TkavAttempts read{ReadLocked(subject, since),
                      ReadLocked(kCheckingPrefix + subject, staleBefore).Count};
    if (allowed(read))
      FConnection->Run(R"(INSERT INTO "SignInThrottle" (Subject, Failures, LastFailure)
                          VALUES (?, ?, ?) ON CONFLICT (Subject) DO UPDATE
                          SET Failures = excluded.Failures, LastFailure = excluded.LastFailure)",
                       {kCheckingPrefix + subject, read.Checking + 1, now});
    transaction.Commit();
    return read;
  }

  void Settle(const String& subject, int64_t now, int64_t since, bool failed) override {
    std::lock_guard guard(FLock);
    Prepare();
    auto transaction = TTransaction<TSQLiteConnection>::Begin(*FConnection);
    FConnection->Run(R"(UPDATE "SignInThrottle" SET Failures = Failures - 1 WHERE Subject = ?)",
                     {kCheckingPrefix + subject});
    FConnection->Run(R"(DELETE FROM "SignInThrottle" WHERE Subject = ? AND Failures <= 0)",
                     {kCheckingPrefix + subject});
    if (failed) AddLocked(subject, now, since);
    transaction.Commit();
  }

  // Kept beyond this store, which goes with the file's last session.
  TkavThrottledAudit& ThrottledAttempts() override {
    return TkavThrottledAudit::OfDatabase(FConnection->DatabaseName());
  }

 private:
  // A file made before the table existed gets it on first use.
  void Prepare() {
    if (FPrepared) return;
    FConnection->ExecSQL(kThrottleTable);
    FConnection->ExecSQL(kThrottleIndex);
    FPrepared = true;
  }

  TkavFailures ReadLocked(const String& subject, int64_t since) {
    TkavFailures failures;
    FConnection->Run(
        R"(SELECT Failures, LastFailure FROM "SignInThrottle" WHERE Subject = ? AND LastFailure >= ?)",
        {subject, since}, [&failures](const TSQLiteStatement& row) {
          failures = {row.ColumnInteger(0), row.ColumnInteger(1)};
        });
    return failures;
  }

  void AddLocked(const String& subject, int64_t now, int64_t since) {
    FConnection->Run(R"(DELETE FROM "SignInThrottle" WHERE LastFailure < ?)", {since});
    FConnection->Run(R"(INSERT INTO "SignInThrottle" (Subject, Failures, LastFailure)
                        VALUES (?, 1, ?) ON CONFLICT (Subject) DO UPDATE
                        SET Failures = Failures + 1, LastFailure = excluded.LastFailure)",
                     {subject, now});
  }

  std::mutex FLock;
  TOwned<TSQLiteConnection> FConnection;
  bool FPrepared = false;
};

// The device cookies' secret, one row. The first server to need one makes it; the others read
// that row, so every server on the file signs alike. On a connection of its own, as the
// throttle's counts are, so that making the row never makes the sessions' tables stale.
class TSQLiteDeviceSecretStore : public TkavDeviceSecretStore {
 public:
  explicit TSQLiteDeviceSecretStore(const String& file)
      : FConnection(new TSQLiteConnection(nullptr)) {
    FConnection->SetDatabaseName(file);
  }

  static std::shared_ptr<TSQLiteDeviceSecretStore> ForFile(const String& file) {
    static std::mutex lock;
    static std::map<String, std::weak_ptr<TSQLiteDeviceSecretStore>> stores;
    std::lock_guard guard(lock);
    std::shared_ptr<TSQLiteDeviceSecretStore> store = stores[file].lock();
    if (!store) stores[file] = store = std::make_shared<TSQLiteDeviceSecretStore>(file);
    return store;
  }

  // Read each time, so that a secret renewed by another server counts here at once.
  String Secret() override {
    std::lock_guard guard(FLock);
    Prepare();
    String secret = Read();
    if (!secret.empty()) return secret;
    FConnection->ExecSQL(R"(INSERT OR IGNORE INTO "DeviceSecret" (ID, Secret) VALUES (1, ?))",
                         {NewDeviceSecret()});
    return Read();
  }

  void Renew() override {
    std::lock_guard guard(FLock);
    Prepare();
    FConnection->ExecSQL(R"(INSERT INTO "DeviceSecret" (ID, Secret) VALUES (1, ?)
                            ON CONFLICT (ID) DO UPDATE SET Secret = excluded.Secret)",
                         {NewDeviceSecret()});
  }

 private:
  // A file made before the table existed gets it on first use.
  void Prepare() {
    if (FPrepared) return;
    FConnection->ExecSQL(kDeviceSecretTable);
    FPrepared = true;
  }

  String Read() {
    String secret;
    FConnection->Run(R"(SELECT Secret FROM "DeviceSecret" WHERE ID = 1)", {},
                     [&secret](const TSQLiteStatement& row) { secret = row.Column(0).AsString(); });
    return secret;
  }

  std::mutex FLock;
  TOwned<TSQLiteConnection> FConnection;
  bool FPrepared = false;
};
}  // namespace

namespace {
// The second sign-in step: two columns of the users table, added to a file made before them, and
// the recovery codes' table.
const char* const kRecoveryCodesTable = R"(CREATE TABLE IF NOT EXISTS "RecoveryCodes" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         CodeHash TEXT NOT NULL UNIQUE))";
const char* const kRecoveryCodesIndex =
    R"(CREATE INDEX IF NOT EXISTS "RecoveryCodesByUser" ON "RecoveryCodes" (UserName))";

void AddSecondStepSchema(TSQLiteConnection* connection) {
  bool hasSecret = false;
  connection->Run(R"(SELECT 1 FROM pragma_table_info('Users') WHERE name = 'TotpSecret')", {},
                  [&hasSecret](const TSQLiteStatement&) { hasSecret = true; });
  if (!hasSecret) {
    connection->ExecSQL(R"(ALTER TABLE "Users" ADD COLUMN TotpSecret TEXT)");
    connection->ExecSQL(R"(ALTER TABLE "Users" ADD COLUMN TotpLastStep INTEGER)");
  }
  connection->ExecSQL(kRecoveryCodesTable);
  connection->ExecSQL(kRecoveryCodesIndex);
}

// Files made before the users table had its must-change column get it, off for every user.
void AddMustChangePasswordColumn(TSQLiteConnection* connection) {
  bool present = false;
  connection->Run(
      R"(SELECT 1 FROM pragma_table_info('Users') WHERE lower(name) = 'mustchangepassword')", {},
      [&present](const TSQLiteStatement&) { present = true; });
  if (!present)
    connection->ExecSQL(
        R"(ALTER TABLE "Users" ADD COLUMN MustChangePassword BOOLEAN NOT NULL DEFAULT 0)");
}
}  // namespace

const char* SecurityTableName(TkavSecurityTable table) {
  return kTableNames[table];
}

void CreateSecuritySchema(TSQLiteConnection* connection) {
  auto transaction = TTransaction<TSQLiteConnection>::Begin(*connection);
  for (const char* sql : kSchema) connection->ExecSQL(sql);
  CreateAuditSchema(connection);
  AddSecondStepSchema(connection);
  AddMustChangePasswordColumn(connection);
  transaction.Commit();
}

TkavSQLiteSecurity::TkavSQLiteSecurity(TComponent* owner, const String& databaseFile)
    : TComponent(owner), FConnection(new TSQLiteConnection(this)) {
  FConnection->SetDatabaseName(databaseFile);
  AddManagerAndTables();
}

TkavSQLiteSecurity::TkavSQLiteSecurity(TComponent* owner, TSQLiteConnection* sharedConnection)
    : TComponent(owner), FConnection(sharedConnection) {
  AddManagerAndTables();
}

void TkavSQLiteSecurity::AddManagerAndTables() {
  FManager = new TkavSecurityManager(this);
  FManager->SignInThrottle().SetStore(TSQLiteThrottleStore::ForFile(FConnection->DatabaseName()));
  FManager->SetDeviceCookies(std::make_shared<TkavDeviceCookies>(
      TSQLiteDeviceSecretStore::ForFile(FConnection->DatabaseName())));
  // The manager lists its bindaries in the order of TkavSecurityTable.
  std::vector<TkavBindary*> bindaries = FManager->Bindaries();
  for (int i = 0; i < kavSecurityTableCount; ++i) {
    FTables[i] = new TSQLiteTable(this);
    FTables[i]->SetConnection(FConnection);
    FTables[i]->SetTableName(kTableNames[i]);
    auto* source = new TDataSource(this);
    source->SetDataSet(FTables[i]);
    bindaries[i]->SetDataSource(source);
  }
  AddRecoveryCodeTable();
}

void TkavSQLiteSecurity::AddRecoveryCodeTable() {
  FRecoveryCodes = new TSQLiteTable(this);
  FRecoveryCodes->SetConnection(FConnection);
  FRecoveryCodes->SetTableName(kavRecoveryCodesTableName);
  auto* source = new TDataSource(this);
  source->SetDataSet(FRecoveryCodes);
  FManager->SecondStep().SetRecoveryCodeSource(source);
}

void TkavSQLiteSecurity::UseAuditTrail() {
  FManager->SetAuditStore(std::make_shared<TkavSQLiteAuditStore>(FConnection));
}

void TkavSQLiteSecurity::OpenTables() {
  for (TSQLiteTable* table : FTables) table->Open();
}

void TkavSQLiteSecurity::CloseTables() {
  for (TSQLiteTable* table : FTables) table->Close();
}

}  // namespace kav
