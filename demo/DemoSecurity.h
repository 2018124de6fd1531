// The demo's security database: made ready once at start-up, then opened by every signed-in
// session, so that each session has its own manager and datasets. The tables live in an SQLite
// file, which all sessions reach through one connection (a table's rows stay in memory between
// requests, so thousands of sessions need no descriptor each), or in a PostgreSQL database that
// several demo servers share, on a connection per session.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Object.h>

namespace kav {

class TkavAuditTrail;

// The permissions that let a user open the administration page and the policy designer.
extern const char* const kSecurityAdminPermission;
extern const char* const kPolicyAdminPermission;

struct TDemoDatabase {
  String File = "demo.db";
  // Not empty: the tables are in this PostgreSQL database instead of the file. Empty settings
  // take libpq's defaults and environment; the password comes only from there (PGPASSWORD or
  // the password file).
  String PgDatabase;
  String PgHost;  // a host name, or the folder of the server's Unix socket
  String PgPort;
  String PgUser;
  // More than 0: a new SQLite file also gets this many users in the shape of PeerShape.h.
  int64_t SeedUsers = 0;
};

// Creates the tables when missing; on an empty users table adds the first administrator and
// the demo's sample users, groups and permissions (and the seeded users when asked). Prints where a
// generated password went.
void PrepareSecurityDatabase(const TDemoDatabase& database);
// The name (without its folder) of the file that the first administrator's generated password
// was written to, while that file is there; empty otherwise. Never what it holds.
String FirstAdministratorPasswordFileName();
// A new manager with its own tables on that database. They belong to a component named
// "Security" owned by `owner`.
TkavSecurityManager* OpenSessionSecurity(TComponent* owner);
// To be held by every session while it runs or is freed: the sessions share the SQLite
// connection. A session's password hash leaves it to the others.
std::recursive_mutex& SessionSecurityLock();

// The audit trail's daily work for the whole database (the retention, changes by other
// programs): applied when made, then looked at hourly on a thread and a connection of its own
// until destroyed.
// Made after PrepareSecurityDatabase.
class TAuditUpkeep {
 public:
  TAuditUpkeep();
  ~TAuditUpkeep();

 private:
  void RunHourly(std::stop_token stop);

  TOwned<TComponent> FRoot;
  TkavAuditTrail* FTrail = nullptr;
  std::mutex FWaitLock;
  std::condition_variable_any FWake;
  std::jthread FThread;
};

}  // namespace kav
