#include <kav/platform/iw/IWTreeHeld.h>

#include <algorithm>

#include <kav/platform/iw/IWTreeView.h>

namespace kav {

bool TIWTreeHeld::Holds(const TIWTreeViewItem& item) const {
  return item.FSentIn == FGeneration;
}

bool TIWTreeHeld::HoldsChildrenOf(const TIWTreeViewItem* parent) const {
  return !parent || parent->FChildrenIn == FGeneration;
}

void TIWTreeHeld::MarkSent(TIWTreeViewItem& item) const {
  item.FSentIn = FGeneration;
  item.FSentFolds = !item.Children().empty();
  if (!item.Expanded()) {
    if (HoldsChildrenOf(&item)) ForgetSent(item);
    return;
  }
  item.FChildrenIn = FGeneration;
  for (TIWTreeViewItem* child : item.Children())
    if (!child->Hidden()) MarkSent(*child);
}

void TIWTreeHeld::ForgetSent(TIWTreeViewItem& item) const {
  item.FChildrenIn = 0;
  for (TIWTreeViewItem* child : item.Children()) {
    if (!Holds(*child)) continue;
    child->FSentIn = 0;
    if (HoldsChildrenOf(child)) ForgetSent(*child);
  }
}

void TIWTreeHeld::Changed(TIWTreeViewItem& item) {
  if (!Tracking() || item.FQueued) return;
  item.FQueued = true;
  FChanged.push_back(item.Id());
}

void TIWTreeHeld::Removed(const TIWTreeViewItem& item) {
  if (!Tracking()) return;
  if (Holds(item)) FRemoved.emplace_back(item.Id(), item.Parent() ? item.Parent()->Id() : -1);
  if (item.Parent() && item.Parent()->Children().empty()) item.Parent()->Changed();  // a leaf now
}

void TIWTreeHeld::Unqueue(TIWTreeViewItem& item) {
  item.FQueued = false;
  std::erase(FChanged, item.Id());
}

void TIWTreeHeld::ForgetChanges(const TIWTreeViewItems& items) {
  for (int64_t id : FChanged)
    if (TIWTreeViewItem* item = items.FindById(id)) item->FQueued = false;
  FChanged.clear();
  FRemoved.clear();
}

void TIWTreeHeld::PageSent() {
  FRevealSelected = false;
  FTracking = true;
  FAllStale = false;
  ++FGeneration;
}

}  // namespace kav
