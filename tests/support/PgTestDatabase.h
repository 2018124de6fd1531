// A fresh database on the private PostgreSQL test server (tests/support/pg-server.sh, started by
// ctest), dropped with its connections afterwards. KAV_TEST_PGHOST names the server's socket
// folder; without it, or without a server there, the constructor raises a clear error.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <kav/platform/db/PgConnection.h>

namespace kav {

class TPgTestDatabase {
 public:
  TPgTestDatabase() {
    static std::atomic<int> serial{0};
    FName = "kav_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    Admin().ExecSQL("CREATE DATABASE " + FName);
  }
  ~TPgTestDatabase() {
    try {
      Admin().ExecSQL("DROP DATABASE IF EXISTS " + FName + " WITH (FORCE)");
    } catch (const EDatabaseError&) {
      // The server went away; the whole cluster is removed after the run.
    }
  }
  TPgTestDatabase(const TPgTestDatabase&) = delete;
  TPgTestDatabase& operator=(const TPgTestDatabase&) = delete;

  const String& Name() const { return FName; }

  static String Host() {
    const char* host = std::getenv("KAV_TEST_PGHOST");
    if (!host || !*host)
      throw EDatabaseError(
          "KAV_TEST_PGHOST is not set: run the tests through ctest, which starts the "
          "PostgreSQL test server, or start one with tests/support/pg-server.sh");
    return host;
  }

  // A new connection to this database, owned by `owner` (a root when null), not yet open.
  TPgConnection* Connect(TComponent* owner, const String& database = String()) const {
    auto* connection = new TPgConnection(owner);
    connection->SetHost(Host());
    connection->SetUserName("postgres");
    connection->SetDatabaseName(database.empty() ? FName : database);
    return connection;
  }

 private:
  TPgConnection& Admin() {
    if (!FAdmin) FAdmin.reset(Connect(nullptr, "postgres"));
    return *FAdmin;
  }

  String FName;
  TOwned<TPgConnection> FAdmin;
};

}  // namespace kav
