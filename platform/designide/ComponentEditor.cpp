#include "ComponentEditor.h"

#include <algorithm>

#include "DesignRegistry.h"

void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TDefaultEditor::Edit() {
  bool continueWalk = true;
  std::vector<String> offered;
  for (const TPropInfo* info : Component()->ClassType()->Properties()) {
    // A class may publish a property again that a parent already has; it is offered once.
    if (std::any_of(offered.begin(), offered.end(),
                    [&](const String& name) { return SameText(name, info->Name); }))
      continue;
    offered.push_back(info->Name);
    TOwned<TPropertyEditor> prop = GetPropertyEditor(Designer(), {Component()}, info->Name);
    EditProperty(*prop, continueWalk);
    if (!continueWalk) break;
  }
}

void TDefaultEditor::EditProperty(TPropertyEditor&, bool&) {}
