// TkavFormPolicyEditor: the component editor of the form policy. Its one verb, "Edit Form
// Policy...", checks the form policy's links, keeps the permission table open and opens the
// editor of the Policies property; a double-click opens that property editor directly.
#pragma once

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/designide/ComponentEditor.h>

namespace kav {

class TkavFormPolicyEditor : public TDefaultEditor {
 public:
  KAV_CLASS(TkavFormPolicyEditor, TDefaultEditor)

  using TDefaultEditor::TDefaultEditor;

  // Whatever the index: checks the security manager, its PermissionBindary's DataSource and
  // DataSet, and opens the permission table when it is closed; for 0, runs Edit and then tells
  // the designer that the form was modified. The table is closed again if it was closed, also
  // after a failure.
  void ExecuteVerb(int index) override;
  String GetVerb(int index) override;
  int GetVerbCount() override { return 1; }

 protected:
  // Opens the Policies property (its name matched with A-Z folded) and ends the walk; every
  // other property is passed over.
  void EditProperty(TPropertyEditor& prop, bool& continueWalk) override;
};

}  // namespace kav
