// TIWTreeHeld: what the browser holds of a tree's items, so that a patch carries only what
// changed there and the cost of an event does not grow with the tree. While the browser holds
// the items as last sent, it notes the items added or changed and the removed ones it held.
// Each item keeps the count of the rendering in which the browser got it (and its children), so
// a new page forgets every mark at once.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kav {

class TIWTreeViewItem;
class TIWTreeViewItems;

class TIWTreeHeld {
 public:
  // The browser holds the items as last sent, and none is to go whole again.
  bool Tracking() const { return FTracking && !FAllStale; }
  // All items go again: their order or a setting changed.
  bool AllStale() const { return FAllStale || !FTracking; }
  void MarkAllStale() { FAllStale = true; }

  bool Holds(const TIWTreeViewItem& item) const;
  bool HoldsChildrenOf(const TIWTreeViewItem* parent) const;  // null: the top level
  // The browser got the item as the tree writes it now; descendants it no longer shows are gone.
  void MarkSent(TIWTreeViewItem& item) const;
  // The browser dropped the item's descendants (it folded).
  void ForgetSent(TIWTreeViewItem& item) const;

  void Changed(TIWTreeViewItem& item);
  void Removed(const TIWTreeViewItem& item);
  // The browser has the change already (it folded the item itself).
  void Unqueue(TIWTreeViewItem& item);
  // Added or changed items, by id, and removed ones with their parents' ids (-1: none).
  const std::vector<int64_t>& ChangedIds() const { return FChanged; }
  const std::vector<std::pair<int64_t, int64_t>>& RemovedIds() const { return FRemoved; }
  void ForgetChanges(const TIWTreeViewItems& items);

  // A newly selected item: the browser scrolls it into view, once.
  bool RevealSelected() const { return FRevealSelected; }
  void SetRevealSelected(bool reveal) { FRevealSelected = reveal; }

  // The browser got a new page of the tree, and holds what MarkSent marks from now on.
  void PageSent();
  void Dropped() { FTracking = false; }

 private:
  bool FTracking = false;
  bool FAllStale = false;
  uint32_t FGeneration = 1;
  std::vector<int64_t> FChanged;
  std::vector<std::pair<int64_t, int64_t>> FRemoved;
  bool FRevealSelected = false;
};

}  // namespace kav
