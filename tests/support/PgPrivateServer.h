// A private PostgreSQL server for a program that runs outside ctest (the benchmarks): started
// with pg-server.sh in a fresh temporary folder, stopped and removed when the object goes.
// KAV_PG_SERVER_SCRIPT, given by CMake, is the script's path.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kav {

class TPgPrivateServer {
 public:
  TPgPrivateServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kav-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    FFolder = pattern;
    if (!RunScript("start")) throw std::runtime_error("the PostgreSQL server did not start");
  }
  ~TPgPrivateServer() { RunScript("stop"); }
  TPgPrivateServer(const TPgPrivateServer&) = delete;
  TPgPrivateServer& operator=(const TPgPrivateServer&) = delete;

  // The socket folder, for TPgConnection::SetHost.
  const std::string& Host() const { return FFolder; }

  // Stops the server as an operator would (its sessions are cut), and starts it again.
  void Pause() const {
    if (!RunScript("pause")) throw std::runtime_error("the PostgreSQL server did not stop");
  }
  void Resume() const {
    if (!RunScript("resume")) throw std::runtime_error("the PostgreSQL server did not start");
  }

 private:
  bool RunScript(const char* command) const {
    pid_t child = fork();
    if (child == 0) {
      execlp("bash", "bash", KAV_PG_SERVER_SCRIPT, command, FFolder.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  std::string FFolder;
};

}  // namespace kav
