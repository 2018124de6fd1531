// TSelection: the objects a person selected to inspect and set together, as a design host's
// inspector shows several selected components. Held by component and the path below it, so that
// a renamed component stays selected and a deleted one leaves the selection.
#pragma once

#include <vector>

#include "CommandTable.h"
#include "ObjectPaths.h"

namespace kav {

class TSelection {
 public:
  // Selects what the paths name; EConvertError (and the selection unchanged) when one names
  // nothing.
  void Select(TComponent* root, const TWords& paths);
  bool Empty() const { return FEntries.empty(); }
  size_t Count() const { return FEntries.size(); }
  // The selected objects in the order selected; EConvertError when an item selected is gone.
  std::vector<TPersistent*> Objects(TComponent* root) const;
  // How each selected object is named now.
  std::vector<String> Paths() const;
  // Drops `component` and what it owns; called before it is freed.
  void Forget(const TComponent* component);

 private:
  struct TEntry {
    TComponent* Component;
    String SubPath;  // "", ".UserBindary", ".IgnoreList[0]"
  };
  std::vector<TEntry> FEntries;
};

}  // namespace kav
