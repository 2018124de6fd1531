// TDesignCommands: what a person does with an opened form: list its components with their verbs,
// run a verb or the double-click action, list an object's properties through their editors, see
// a drop-down, set a value, open a property's dialog, show the palette, save and quit.
//
// Objects are named by a component's name (the form's own name for the form), followed by the
// path of a sub-object: "SecurityManager1.UserBindary.UserPermissions".
#pragma once

#include "CommandTable.h"
#include "Console.h"
#include "DesignSession.h"

namespace kav {

class TDesignCommands {
 public:
  TDesignCommands(TDesignSession& session, TConsole& console);

  // Reads and runs commands until quit or the end of input. Returns the exit status: 0, or 1
  // when the input ended while the form had unsaved changes (nothing is saved then).
  int Run();

 private:
  void AddCommands();
  TPersistent* FindObject(const String& path) const;
  TComponent* FindComponent(const String& name) const;

  void List();
  void Verb(const String& componentName, const String& verb);
  void DoubleClick(const String& componentName);
  void Properties(const String& path);
  void Values(const String& path, const String& property);
  void Set(const String& path, const String& property, const String& value);
  void Dialog(const String& path, const String& property);
  void Palette();
  void Save(const TWords& args);
  void Quit(const TWords& args);

  TDesignSession& FSession;
  TConsole& FConsole;
  TCommandTable FCommands;
  bool FQuit = false;
};

}  // namespace kav
