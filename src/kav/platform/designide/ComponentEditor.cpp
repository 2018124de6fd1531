#include <kav/platform/designide/ComponentEditor.h>

#include <kav/platform/designide/DesignRegistry.h>

namespace kav {

void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TDefaultEditor::Edit() {
  bool continueWalk = true;
  for (TOwned<TPropertyEditor>& prop : GetComponentProperties(Designer(), Component())) {
    EditProperty(*prop, continueWalk);
    if (!continueWalk) break;
  }
}

void TDefaultEditor::EditProperty(TPropertyEditor&, bool&) {}

}  // namespace kav
