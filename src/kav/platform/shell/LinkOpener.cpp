#include <kav/platform/shell/LinkOpener.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace kav {

namespace {
TProgramStarter& CurrentStarter() {
  static TProgramStarter starter = StartProgram;
  return starter;
}

bool StartsWithAZ(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsLinkTarget(std::string_view target) {
  return StartsWithAZ(target, "http://") || StartsWithAZ(target, "https://") ||
         StartsWithAZ(target, "mailto:");
}
}  // namespace

void OpenLink(const String& target) {
  if (!IsLinkTarget(target)) return;
  if (const TProgramStarter& start = CurrentStarter()) start({"xdg-open", target});
}

TProgramStarter SetProgramStarter(TProgramStarter starter) {
  TProgramStarter previous = std::move(CurrentStarter());
  CurrentStarter() = std::move(starter);
  return previous;
}

void StartProgram(const std::vector<String>& args) {
  if (args.empty()) return;
  std::vector<char*> argv;
  for (const String& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // The opener must not read the host's input (a design host may be reading a script from it).
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return;
  // The opener may run as long as the program it starts; waiting for it elsewhere keeps the
  // caller free and leaves no zombie behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace kav
