#include "DemoSecurity.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <type_traits>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavFirstAdministrator.h>
#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include <kav/platform/iw/IWServerController.h>
#include "PeerShape.h"

namespace kav {

const char* const kSecurityAdminPermission = "Security administration";
const char* const kPolicyAdminPermission = "Form policy design";
const int kAuditRetentionDays = 90;
// Where the audit trail's entries of the demo's own first writes say they came from.
const char* const kFirstStartSource = "kav-demo (first start)";

namespace {
TDemoDatabase& Database() {
  static TDemoDatabase database;
  return database;
}

// The connection every session's tables use; made with the first session, after the database
// is ready, and closed at exit.
TSQLiteConnection* SharedConnection() {
  static TOwned<TSQLiteConnection> connection = [] {
    TOwned<TSQLiteConnection> made(new TSQLiteConnection(nullptr));
    made->SetDatabaseName(Database().File);
    return made;
  }();
  return connection.get();
}

// Calls `use` with the six tables and their manager on the chosen database, owned by `owner`,
// not yet open; `shared`: on the sessions' shared connection.
template <class F>
auto WithSecurityTables(TComponent* owner, bool shared, F&& use) {
  const TDemoDatabase& database = Database();
  if (database.PgDatabase.empty())
    return use(shared ? new TkavSQLiteSecurity(owner, SharedConnection())
                      : new TkavSQLiteSecurity(owner, database.File));
  auto* security = new TkavPgSecurity(owner);
  TPgConnection* connection = security->Connection();
  connection->SetDatabaseName(database.PgDatabase);
  connection->SetHost(database.PgHost);
  connection->SetPort(database.PgPort);
  connection->SetUserName(database.PgUser);
  return use(security);
}

String PasswordFilePath(const TDemoDatabase& database) {
  return (database.PgDatabase.empty() ? database.File : database.PgDatabase) + ".admin-password";
}

void AddRow(TDataSet* table, const std::vector<std::pair<String, Variant>>& values) {
  table->Append();
  for (const auto& [field, value] : values) table->FieldByName(field)->SetValue(value);
  table->Post();
}

// Sample data that shows the point: a restricted user, two groups, the business permissions
// the main page's policies are named after. The sample users have no password until an
// administrator gives them one.
template <class TSecurity>
void SeedSamples(TSecurity* security) {
  TkavSecurityManager* m = security->SecurityManager();
  for (const char* permission : {"View orders", "Edit orders", "Approve orders"})
    AddRow(security->Table(kavPermissions), {{"Permission", permission}});
  for (const char* group : {"Sales", "Support"})
    AddRow(security->Table(kavGroups), {{"GroupName", group}, {"Description", "Sample group"}});
  for (const char* user : {"ann", "ben"})
    AddRow(security->Table(kavUsers),
           {{"UserName", user}, {"FullName", String("Sample user ") + user}, {"Enabled", true}});
  m->GroupBindary()->GroupMembershipBindary()->AddMember("ann", "Sales");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("ben", "Support");
  m->GroupBindary()->GroupPermissions()->Grant("Sales", "View orders");
  m->GroupBindary()->GroupPermissions()->Grant("Support", "View orders");
  m->UserBindary()->UserPermissions()->Grant("ben", "Edit orders");
  for (const char* permission : {"View orders", "Edit orders", "Approve orders"})
    m->GroupBindary()->GroupPermissions()->Grant("Administrators", permission);
  // The home page's policies: who may edit, approve and write notes on its sample order.
  TkavPermissionBindary* policies = m->PermissionBindary();
  policies->RecordPolicy("Edit orders", "edCustomer,edAmount,cbRush,btSaveOrder", "HomeForm",
                         kavPolicyEnable);
  policies->RecordPolicy("Approve orders", "btApproveOrder", "HomeForm", kavPolicyShow);
  policies->RecordPolicy("View orders", "edNotes", "HomeForm", kavPolicyReadOnly);
}

// The seeded rows go in by SQL, past the trail: one entry says what they were, and the tables'
// counts are noted so that the next check does not take them for another program's.
void SeedUsersInTrail(TkavSQLiteSecurity* security, int64_t users) {
  SeedPeerShape(security->Connection(), users);
  std::vector<TDataSet*> tables;
  for (int t = 0; t < kavSecurityTableCount; ++t)
    tables.push_back(security->Table(static_cast<TkavSecurityTable>(t)));
  TkavAuditTrail* trail = security->SecurityManager()->AuditTrail();
  trail->Store().CheckForeignChanges(tables, [](const String&) {});
  trail->Record("sample data added", IntToStr(users) + " seeded users");
}

// A password hash takes about 15 ms and touches no table: other sessions use the shared
// connection meanwhile. Not inside a transaction, whose statements theirs would join.
void HashOutsideSessionLock(const std::function<void()>& work) {
  if (SharedConnection()->InTransaction()) return work();
  TIWServerController::RunOutsideSessionLock(work);
}

// Set once the database is ready; the sign-in page may be asked for before, on another thread.
struct TPasswordFileSetting {
  std::mutex Lock;
  String Path;
};
TPasswordFileSetting& PasswordFileSetting() {
  static TPasswordFileSetting setting;
  return setting;
}
}  // namespace

String FirstAdministratorPasswordFileName() {
  TPasswordFileSetting& setting = PasswordFileSetting();
  std::filesystem::path file;
  {
    std::lock_guard guard(setting.Lock);
    if (setting.Path.empty()) return {};
    file = setting.Path;
  }
  std::error_code unknown;
  if (!std::filesystem::exists(file, unknown)) return {};
  return file.filename().string();
}

TkavSecurityManager* OpenSessionSecurity(TComponent* owner) {
  return WithSecurityTables(owner, true, [](auto* security) {
    security->SetName("Security");
    security->OpenTables();
    security->UseAuditTrail();  // the retention is TAuditUpkeep's
    if constexpr (std::is_same_v<decltype(security), TkavSQLiteSecurity*>)
      security->SecurityManager()->SetPasswordWorkRunner(HashOutsideSessionLock);
    return security->SecurityManager();
  });
}

std::recursive_mutex& SessionSecurityLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Its tables are never opened: the trail needs only their names. On a connection of its own,
// as on PostgreSQL, so that its daily work holds up no session: SQLite orders its writes with
// the sessions', and the counts it notes are in the file.
TAuditUpkeep::TAuditUpkeep() : FRoot(new TComponent(nullptr)) {
  FTrail = WithSecurityTables(FRoot.get(), false, [](auto* security) {
    security->UseAuditTrail();
    return security->SecurityManager()->AuditTrail();
  });
  FTrail->SetRetentionDays(kAuditRetentionDays);
  FThread = std::jthread([this](std::stop_token stop) { RunHourly(stop); });
}

TAuditUpkeep::~TAuditUpkeep() {
  FThread.request_stop();
  FThread.join();
  FRoot.reset();
}

void TAuditUpkeep::RunHourly(std::stop_token stop) {
  for (;;) {
    std::unique_lock wait(FWaitLock);
    FWake.wait_for(wait, stop, std::chrono::hours(1), [] { return false; });
    if (stop.stop_requested()) return;
    wait.unlock();
    try {
      FTrail->RunDueWork();
    } catch (const EDatabaseUnreachable& e) {
      std::cerr << "audit trail upkeep: " << e.Detail() << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "audit trail upkeep: " << e.what() << std::endl;
    }
  }
}

void PrepareSecurityDatabase(const TDemoDatabase& database) {
  Database() = database;
  TOwned<TComponent> root(new TComponent(nullptr));
  WithSecurityTables(root.get(), false, [&database](auto* security) {
    CreateSecuritySchema(security->Connection());
    security->OpenTables();
    // The first administrator and the samples are the demo's own writes: recorded as such,
    // not found later as another program's.
    security->UseAuditTrail();
    security->SecurityManager()->SetClientAddress(kFirstStartSource);
    TkavFirstAdministratorSettings settings;
    settings.Permissions = {kSecurityAdminPermission, kPolicyAdminPermission};
    settings.PasswordFile = PasswordFilePath(database);
    TkavFirstAdministrator admin = EnsureFirstAdministrator(security->SecurityManager(), settings);
    {
      std::lock_guard guard(PasswordFileSetting().Lock);
      PasswordFileSetting().Path = settings.PasswordFile;
    }
    if (!admin.Created) {
      if (std::getenv("KAV_ADMIN_PASSWORD"))
        std::cout << "note: KAV_ADMIN_PASSWORD is ignored, the database already has users"
                  << std::endl;
      return;
    }
    SeedSamples(security);
    if constexpr (std::is_same_v<decltype(security), TkavSQLiteSecurity*>)
      if (database.SeedUsers > 0) SeedUsersInTrail(security, database.SeedUsers);
    if (!admin.GeneratedPasswordFile.empty())
      std::cout << "first administrator: admin; password written to " << admin.GeneratedPasswordFile
                << std::endl;
    else
      std::cout << "first administrator: admin; password from KAV_ADMIN_PASSWORD" << std::endl;
  });
}

}  // namespace kav
