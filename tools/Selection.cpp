#include "Selection.h"

#include <algorithm>

namespace kav {

namespace {
bool OwnedBy(const TComponent* component, const TComponent* owner) {
  for (const TComponent* c = component; c; c = c->Owner())
    if (c == owner) return true;
  return false;
}
}  // namespace

void TSelection::Select(TComponent* root, const TWords& paths) {
  std::vector<TEntry> entries;
  for (const String& path : paths) {
    FindObject(root, path);
    size_t end = path.find_first_of(".[");
    if (end == String::npos) end = path.size();
    entries.push_back({FindDesignedComponent(root, path.substr(0, end)), path.substr(end)});
  }
  FEntries = std::move(entries);
}

std::vector<TPersistent*> TSelection::Objects(TComponent* root) const {
  std::vector<TPersistent*> objects;
  for (const String& path : Paths()) objects.push_back(FindObject(root, path));
  return objects;
}

std::vector<String> TSelection::Paths() const {
  std::vector<String> paths;
  for (const TEntry& e : FEntries) paths.push_back(e.Component->Name() + e.SubPath);
  return paths;
}

void TSelection::Forget(const TComponent* component) {
  std::erase_if(FEntries, [&](const TEntry& e) { return OwnedBy(e.Component, component); });
}

}  // namespace kav
