// kav-design: a design host on the command line. Opens a stored form in design state with the
// package's design-time side registered, and takes commands from a person or a script.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include <kav/design/DesignPackageInit.h>
#include <kav/design/uIWSecuReg.h>
#include "DesignCommands.h"
#include "DialogConsole.h"

using namespace kav;

namespace {
bool AsksForHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// A folder would otherwise read as an empty, malformed form.
void CheckIsFile(const char* fileName) {
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error))
    throw EFileError(String(fileName) + " is a folder; give the form's file");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && AsksForHelp(argv[1])) {
    TDesignCommands::PrintUsage(std::cout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "usage: kav-design FORMFILE (kav-design --help lists the commands)\n";
    return 2;
  }
  InitializeDesignPackage();
  Register();
  try {
    CheckIsFile(argv[1]);
    TDesignSession session(argv[1]);
    bool atTerminal = isatty(STDIN_FILENO);
    TConsole console(std::cin, std::cout, atTerminal);
    // Scripts read as plain lines; only a person gets line editing.
    std::optional<TLineEditor> editor;
    if (atTerminal) console.UseLineEditor(&editor.emplace());
    SetModalHost([&console](TForm& form) { ShowModalInConsole(form, console); });
    std::cout << "opened " << session.FileName() << ": " << session.Root()->Name()
              << " (help lists the commands)\n";
    return TDesignCommands(session, console).Run();
  } catch (const std::exception& e) {
    std::cerr << "kav-design: " << e.what() << '\n';
    return 2;
  }
}
