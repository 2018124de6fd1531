#include "ObjectPaths.h"

#include <kav/platform/rtl/Streaming.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

namespace {
// A sub-object a person can step into: one with properties of its own, or a collection.
bool IsSteppable(TPersistent* object) {
  return object && streaming::ObjectFormat(object) != streaming::ofStrings;
}

TPersistent* SubObject(TPersistent* object, const String& name) {
  const TPropInfo* prop = object->ClassType()->FindProperty(name);
  return prop && prop->Kind == tkClass ? prop->GetObject(object) : nullptr;
}

TCollectionItem* Item(TPersistent* object, const String& at, const String& indexText) {
  auto* collection = dynamic_cast<TCollection*>(object);
  if (!collection) throw EConvertError(at + " is no collection");
  int64_t index = -1;
  try {
    index = StrToInt(indexText);
  } catch (const EConvertError&) {
  }
  if (index < 0 || index >= collection->Count())
    throw EConvertError(at + " has no item " + indexText + " (it holds " +
                        IntToStr(collection->Count()) + ")");
  return collection->Items(static_cast<int>(index));
}

size_t StepEnd(const String& path, size_t from) {
  size_t end = path.find_first_of(".[", from);
  return end == String::npos ? path.size() : end;
}
}  // namespace

TComponent* FindDesignedComponent(TComponent* root, const String& name) {
  TComponent* found = SameText(root->Name(), name) ? root : root->FindComponent(name);
  if (!found) throw EConvertError("No component named " + name);
  return found;
}

TPersistent* FindObject(TComponent* root, const String& path) {
  size_t pos = StepEnd(path, 0);
  TPersistent* object = FindDesignedComponent(root, path.substr(0, pos));
  while (pos < path.size()) {
    String at = path.substr(0, pos);
    if (path[pos] == '[') {
      size_t close = path.find(']', pos);
      if (close == String::npos) throw EConvertError("Unclosed [ in " + path);
      object = Item(object, at, path.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      if (pos < path.size() && path[pos] != '.' && path[pos] != '[')
        throw EConvertError("Unexpected " + path.substr(pos) + " after " + path.substr(0, pos));
      continue;
    }
    size_t end = StepEnd(path, pos + 1);
    String name = path.substr(pos + 1, end - pos - 1);
    TPersistent* child = SubObject(object, name);
    if (!IsSteppable(child)) throw EConvertError(at + " has no sub-object " + name);
    object = child;
    pos = end;
  }
  return object;
}

TCollection* FindCollection(TComponent* root, const String& path) {
  auto* collection = dynamic_cast<TCollection*>(FindObject(root, path));
  if (!collection) throw EConvertError(path + " is no collection");
  return collection;
}

TItemPath SplitItemPath(const String& path) {
  size_t open = path.rfind('[');
  if (open == String::npos || path.back() != ']')
    throw EConvertError(path + " names no item: write it as COLLECTION[INDEX]");
  String indexText = path.substr(open + 1, path.size() - open - 2);
  try {
    return {path.substr(0, open), static_cast<int>(StrToInt(indexText))};
  } catch (const EConvertError&) {
    throw EConvertError(path + " names no item: " + indexText + " is no index");
  }
}

std::vector<String> ObjectPathCandidates(TComponent* root, const String& partial) {
  std::vector<String> candidates;
  size_t separator = partial.find_last_of(".[");
  if (separator == String::npos) {
    candidates.push_back(root->Name());
    for (int i = 0; i < root->ComponentCount(); ++i)
      if (!root->Components(i)->Name().empty()) candidates.push_back(root->Components(i)->Name());
    return candidates;
  }
  String base = partial.substr(0, separator);
  TPersistent* object = nullptr;
  try {
    object = FindObject(root, base);
  } catch (const EConvertError&) {
    return candidates;
  }
  if (auto* collection = dynamic_cast<TCollection*>(object))
    for (int i = 0; i < collection->Count(); ++i)
      candidates.push_back(base + "[" + IntToStr(i) + "]");
  for (const TPropInfo* prop : object->ClassType()->Properties())
    if (prop->Kind == tkClass && IsSteppable(prop->GetObject(object)))
      candidates.push_back(base + "." + prop->Name);
  return candidates;
}

}  // namespace kav
