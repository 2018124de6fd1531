// kav-design: a design host on the command line. Opens a stored form in design state with the
// package's design-time side registered, and takes commands from a person or a script.
#include <unistd.h>

#include <iostream>

#include <kav/design/DesignPackageInit.h>
#include <kav/design/uIWSecuReg.h>
#include "DesignCommands.h"
#include "DialogConsole.h"

using namespace kav;

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "usage: kav-design FORMFILE\n"
                 "Opens a stored form for design and reads commands from standard input.\n";
    return 2;
  }
  InitializeDesignPackage();
  Register();
  try {
    TDesignSession session(argv[1]);
    TConsole console(std::cin, std::cout, isatty(STDIN_FILENO));
    SetModalHost([&console](TForm& form) { ShowModalInConsole(form, console); });
    std::cout << "opened " << session.FileName() << ": " << session.Root()->Name()
              << " (help lists the commands)\n";
    return TDesignCommands(session, console).Run();
  } catch (const std::exception& e) {
    std::cerr << "kav-design: " << e.what() << '\n';
    return 2;
  }
}
