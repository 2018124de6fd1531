#include <kav/design/uIWFormPolicyEditor.h>

#include <kav/design/DesignTables.h>
#include <kav/platform/designide/PropertyEditor.h>

namespace kav {

void TkavFormPolicyEditor::ExecuteVerb(int index) {
  TTablesOpenForEdit open({CheckedPermissionTable(As<TkavFormPolicy>(Component()))});
  if (index != 0) return;
  Edit();
  if (Designer()) Designer()->Modified();
}

String TkavFormPolicyEditor::GetVerb(int index) {
  return index == 0 ? "Edit Form Policy..." : String();
}

void TkavFormPolicyEditor::EditProperty(TPropertyEditor& prop, bool& continueWalk) {
  if (!SameText(prop.GetName(), "POLICIES")) return;
  prop.Edit();
  continueWalk = false;
}

}  // namespace kav
