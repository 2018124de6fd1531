// kav-design at a terminal (a pseudo-terminal here): Tab completes commands, object paths and a
// dialog's words, and the history brings back the line before.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/core-contract/Core.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include "TempFile.h"

namespace kav {

using testing::HasSubstr;

namespace {
class AtATerminal : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(KAV_SAMPLE_FORM, folder.File("OrdersForm.form.json"));
    RegisterCore();
    TOwned<TSQLiteConnection> connection(new TSQLiteConnection(nullptr));
    connection->SetDatabaseName(folder.File("orders.db"));  // the tables the form names
    CreateSecuritySchema(connection.get());
    connection.reset();
    child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A private home: no editrc of the machine's user changes the keys.
      if (chdir(folder.Path().c_str()) != 0 || setenv("HOME", folder.Path().c_str(), 1) != 0 ||
          setenv("TERM", "vt100", 1) != 0)
        _exit(126);
      execl(KAV_DESIGN_PROGRAM, KAV_DESIGN_PROGRAM, "OrdersForm.form.json", nullptr);
      _exit(127);
    }
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
  }

  // Reads what the program writes until `text` has appeared `times` times in all it wrote, or ten
  // seconds pass; true when it did.
  bool WaitFor(const std::string& text, int times = 1) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(text) < times) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{terminal, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) return false;
      written.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // The program's exit status once it ends, within ten seconds; -1 when it does not. A closed
  // terminal answers every poll at once, so from then on only the exit is awaited (under the
  // sanitizers the program takes a while to end after closing it).
  int ExitStatus() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool closed = false;
    int status = 0;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(child, &status, WNOHANG) == child) return Reaped(status);
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n > 0)
        written.append(buffer, static_cast<size_t>(n));
      else
        closed = true;
    }
    if (!closed || waitpid(child, &status, 0) != child) return -1;
    return Reaped(status);
  }
  int Reaped(int status) {
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Count(const std::string& text) const {
    int count = 0;
    for (size_t at = written.find(text); at != std::string::npos; at = written.find(text, at + 1))
      ++count;
    return count;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  TTempFolder folder;
  int terminal = -1;
  pid_t child = -1;
  std::string written;
};
}  // namespace

TEST_F(AtATerminal, TabCompletesTheWordsOfTheFormAndOfADialogAndTheHistoryRepeatsALine) {
  ASSERT_TRUE(WaitFor("frmOrders> ")) << written;
  Type("li\t\r");
  ASSERT_TRUE(WaitFor("SecurityManager1: TkavSecurityManager")) << written;
  ASSERT_TRUE(WaitFor("frmOrders> ", 2)) << written;
  Type("props Secu\t.Us\t\r");  // no blank after a path that goes on
  ASSERT_TRUE(WaitFor("SecurityManager1.UserBindary: TkavUserBindary")) << written;
  ASSERT_TRUE(WaitFor("frmOrders> ", 3)) << written;
  Type("\x10\r");  // Ctrl-P: the line before
  ASSERT_TRUE(WaitFor("SecurityManager1.UserBindary: TkavUserBindary", 2)) << written;
  ASSERT_TRUE(WaitFor("frmOrders> ", 4)) << written;
  // A dialog completes its own words, and the form's come back when it closes.
  Type("verb FormPolicy1 0\r");
  ASSERT_TRUE(WaitFor("TfrmFormPolicy> ")) << written;
  Type("add P1\r");
  ASSERT_TRUE(WaitFor("TfrmFormPolicy> ", 2)) << written;
  Type("ty\tP\tsh\t\r");
  ASSERT_TRUE(WaitFor("P1: show/hide")) << written;
  ASSERT_TRUE(WaitFor("TfrmFormPolicy> ", 3)) << written;
  Type("ok\r");
  ASSERT_TRUE(WaitFor("frmOrders*> ")) << written;
  Type("qu\td\t\r");  // quit discard
  EXPECT_EQ(ExitStatus(), 0) << written;
}

}  // namespace kav
