#include "DesignCompletion.h"

#include <kav/platform/designide/DesignRegistry.h>
#include "FormEditing.h"

namespace kav {

namespace {
std::vector<TPersistent*> ObjectsOf(TDesignContext& context, const std::vector<String>& paths) {
  std::vector<TPersistent*> objects;
  for (const String& path : paths) objects.push_back(FindObject(context.Root(), path));
  return objects;
}
}  // namespace

std::vector<String> ObjectWords(TDesignContext& context, const String& typed) {
  return ObjectPathCandidates(context.Root(), typed);
}

std::vector<String> ComponentWords(TDesignContext& context) {
  return ObjectPathCandidates(context.Root(), "");
}

std::vector<String> ClassWords(TDesignContext& context) {
  std::vector<String> names;
  for (const TClassInfo* cls : OwnableClasses(context.Root())) names.push_back(cls->Name());
  return names;
}

std::vector<String> PropertyWords(TDesignContext& context, const std::vector<String>& paths) {
  std::vector<String> names;
  try {
    std::vector<TPersistent*> objects = ObjectsOf(context, paths);
    if (objects.empty()) return names;
    for (const TPropInfo* prop : objects[0]->ClassType()->Properties()) names.push_back(prop->Name);
  } catch (const Exception&) {
  }
  return names;
}

std::vector<String> ValueWords(TDesignContext& context, const std::vector<String>& paths,
                               const String& property) {
  std::vector<String> values;
  try {
    TOwned<TPropertyEditor> editor =
        GetPropertyEditor(context.Session, ObjectsOf(context, paths), property);
    if (editor->GetAttributes().Has(paValueList))
      editor->GetValues([&](const String& value) { values.push_back(value); });
  } catch (const Exception&) {
  }
  return values;
}

}  // namespace kav
