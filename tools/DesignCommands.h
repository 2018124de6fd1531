// TDesignCommands: what a person does with an opened form: list its components with their verbs,
// run a verb or the double-click action, add, delete and rename components, inspect and set
// properties and events (of one object or a selection), edit collections, show the palette, save
// and quit.
//
// Objects are named by a component's name (the form's own name for the form), followed by the
// path of a sub-object or a collection's item: "SecurityManager1.UserBindary.UserPermissions",
// "IWFormPolicyDlg1.IgnoreList[0]".
#pragma once

#include "CommandTable.h"
#include "Console.h"
#include "DesignContext.h"

namespace kav {

class TDesignCommands {
 public:
  TDesignCommands(TDesignSession& session, TConsole& console)
      : TDesignCommands(&session, console) {}

  // Reads and runs commands until quit or the end of input. Returns the exit status: 0, or 1
  // when the input ended while the form had unsaved changes (nothing is saved then).
  int Run();

  // The usage line and the commands, as --help and help print them.
  static void PrintUsage(std::ostream& out);

 private:
  // Without a session the commands can be listed (PrintUsage) but not run.
  TDesignCommands(TDesignSession* session, TConsole& console);
  void AddCommands();

  void List();
  void Verb(const String& componentName, const String& verb);
  void DoubleClick(const String& componentName);
  void Palette();
  void Save(const TWords& args);
  void Quit(const TWords& args);
  void Help();

  TDesignSession* FSession;
  TConsole& FConsole;
  TDesignContext FContext;
  TCommandTable FCommands;
  bool FQuit = false;
};

}  // namespace kav
