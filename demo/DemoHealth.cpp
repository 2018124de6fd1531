#include "DemoHealth.h"

#include <chrono>
#include <memory>
#include <mutex>

#include <kav/platform/db/DbError.h>
#include <kav/platform/db/PgConnection.h>
#include <kav/platform/db/SQLiteConnection.h>
#include <kav/platform/iw/IWLog.h>

namespace kav {

namespace {
// The check's own connection, apart from the sessions', so that it neither waits for them nor
// disturbs their transactions.
struct TDatabaseProbe {
  std::timed_mutex Lock;
  TOwned<TPgConnection> Pg;
  TOwned<TSQLiteConnection> SQLite;

  bool Answers() {
    // A check still waiting for a database that hangs holds one worker; the checks after it
    // wait a second at most instead of holding the rest.
    std::unique_lock guard(Lock, std::chrono::seconds(1));
    if (!guard.owns_lock()) return false;
    try {
      if (Pg) {
        Pg->Run("SELECT 1", {});
        // The connection listens for change notices like every other; read, they are freed
        // rather than piling up in it.
        Pg->ChangeNotices(0);
      } else {
        SQLite->Run("SELECT count(*) FROM sqlite_master", {});
      }
      return true;
    } catch (const EDatabaseError& e) {
      auto* unreachable = dynamic_cast<const EDatabaseUnreachable*>(&e);
      TIWLog::Warning("health check: the database did not answer: " +
                      (unreachable ? unreachable->Detail() : e.Message()));
      if (Pg) Pg->Close();
      if (SQLite) SQLite->Close();
      return false;
    }
  }
};
}  // namespace

std::function<bool()> DatabaseHealthCheck(const TDemoDatabase& database) {
  auto probe = std::make_shared<TDatabaseProbe>();
  if (database.PgDatabase.empty()) {
    probe->SQLite.reset(new TSQLiteConnection(nullptr));
    probe->SQLite->SetDatabaseName(database.File);
  } else {
    probe->Pg.reset(new TPgConnection(nullptr));
    probe->Pg->SetDatabaseName(database.PgDatabase);
    probe->Pg->SetHost(database.PgHost);
    probe->Pg->SetPort(database.PgPort);
    probe->Pg->SetUserName(database.PgUser);
  }
  return [probe] { return probe->Answers(); };
}

}  // namespace kav
