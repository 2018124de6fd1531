// A fresh database file in the temporary directory, removed with its WAL files afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include <kav/platform/db/SQLiteConnection.h>

namespace kav {

class TempDatabase {
 public:
  TempDatabase() {
    static std::atomic<int> serial{0};
    FPath = std::filesystem::temp_directory_path() /
            ("kav-db-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".db");
  }
  ~TempDatabase() {
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(FPath.string() + suffix);
  }
  String Path() const { return FPath.string(); }

  // A connection owned by `owner` (or a root when owner is null) on this file.
  TSQLiteConnection* Connect(TComponent* owner) const {
    auto* connection = new TSQLiteConnection(owner);
    connection->SetDatabaseName(Path());
    return connection;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace kav
