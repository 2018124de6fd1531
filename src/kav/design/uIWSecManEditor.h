// TkavSecManEditor: the component editor of the security manager. Its one verb, "Edit
// Permissions...", and a double-click open the core's permissions dialog on the manager with
// its six tables open.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/designide/ComponentEditor.h>

namespace kav {

class TkavSecManEditor : public TDefaultEditor {
 public:
  KAV_CLASS(TkavSecManEditor, TDefaultEditor)

  using TDefaultEditor::TDefaultEditor;

  // Checks the six bindings, notes which tables are open, opens them, shows the permissions
  // dialog modally, then closes the tables that were closed, also after a failure. The designer
  // is not told of a modification.
  void Edit() override;
  // Checks the bindings whatever the index; for 0, runs Edit and then tells the designer that
  // the form was modified (even when nothing changed).
  void ExecuteVerb(int index) override;
  String GetVerb(int index) override;
  int GetVerbCount() override { return 1; }

 private:
  TkavSecurityManager* SecurityManager() const;
};

}  // namespace kav
