#include "DemoProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kav {

namespace {
// Reads the demo's output up to its line "listening on http://ADDRESS:PORT/".
uint16_t ReadPort(int output) {
  String text;
  const String marker = "listening on http://";
  for (;;) {
    size_t at = text.find(marker);
    size_t end = at == String::npos ? String::npos : text.find("/\n", at + marker.size());
    if (end != String::npos) {
      size_t colon = text.rfind(':', end);
      return static_cast<uint16_t>(StrToInt(text.substr(colon + 1, end - colon - 1)));
    }
    char buffer[512];
    ssize_t n = read(output, buffer, sizeof buffer);
    if (n <= 0) throw Exception("the demo stopped before listening: " + text);
    text.append(buffer, static_cast<size_t>(n));
  }
}
}  // namespace

TDemoProcess::TDemoProcess(const String& program, int64_t seedUsers, const String& adminPassword) {
  String pattern = (std::filesystem::temp_directory_path() / "kav-demo-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw Exception("mkdtemp failed");
  FFolder = pattern;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw Exception("pipe failed");
  String database = DatabaseFile();
  String users = IntToStr(seedUsers);
  FPid = fork();
  if (FPid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    setenv("KAV_ADMIN_PASSWORD", adminPassword.c_str(), 1);
    execl(program.c_str(), program.c_str(), "--port", "0", "--db", database.c_str(), "--seed-users",
          users.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  FOutput = pipeEnds[0];
  if (FPid < 0) throw Exception("fork failed");
  try {
    FPort = ReadPort(FOutput);
  } catch (...) {
    Stop();
    throw;
  }
}

TDemoProcess::~TDemoProcess() {
  Stop();
}

void TDemoProcess::Stop() {
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  FPid = -1;
  if (FOutput >= 0) close(FOutput);
  FOutput = -1;
  std::error_code ignored;
  std::filesystem::remove_all(FFolder, ignored);
}

}  // namespace kav
