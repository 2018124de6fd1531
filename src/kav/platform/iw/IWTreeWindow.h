// TIWTreeWindow: a tree's rows as the browser lays them out. It keeps the top-level items shown,
// in order (found again after a removal, a move or a hiding; a model's made as they are asked
// for), and the items unfolded. A tree with a height and more top-level items than fit in a few
// of its boxes sends a window of them, with the padding the others would take, so that it
// scrolls as the whole list; the window follows the scroll position the browser tells, and
// takes in a newly selected item.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kav {

class TIWTreeView;
class TIWTreeViewItem;

class TIWTreeWindow {
 public:
  static constexpr int kRowHeight = 18;  // px, as client.css draws an item

  explicit TIWTreeWindow(const TIWTreeView& tree) : FTree(tree) {}

  // The top-level items not hidden.
  int RootCount();
  TIWTreeViewItem* RootAt(int index);
  int RootIndexOf(const TIWTreeViewItem& root);  // -1: hidden
  // What became of the items.
  void Added(TIWTreeViewItem& item);
  void Removed(const TIWTreeViewItem& item);
  void FoldChanged(TIWTreeViewItem& item);
  void RootsMoved();    // other rows, in another order
  void RootsCleared();  // every item went at once

  bool Windowed();
  int Size() const;  // top-level items in a window
  int First();       // the index of its first one
  // Rows (items shown) before the top-level item at `rootIndex`: as quick as the number of
  // items unfolded.
  int64_t RowsBefore(int rootIndex);
  // Whether the item's top-level item is in the window.
  bool Contains(const TIWTreeViewItem& item);
  // The browser scrolled to `scrollTop` px.
  void Scrolled(int64_t scrollTop);
  // A newly selected item is brought into the window, and the browser scrolls to it.
  void Place();
  // Other rows show (an item hidden or shown): the list starts at its top again.
  void StartAtTop();

  int64_t ScrollTop() const { return FScrollTop; }
  // Set by the server: the browser scrolls with the next window.
  bool ScrollMoved() const { return FScrollMoved; }
  // The browser's window is not the one to show now.
  bool Stale() const { return FStale; }
  bool SentWindowed() const { return FSentWindowed; }
  // The browser got the rows as they are now.
  void Sent();

 private:
  const std::vector<TIWTreeViewItem*>& Roots();          // of a tree built item by item
  int64_t RowsUnder(const TIWTreeViewItem& item) const;  // its descendants shown
  // By their index among the top-level items shown.
  std::vector<std::pair<int, const TIWTreeViewItem*>> ExpandedRoots();
  int RootAtRow(int64_t row);
  void MoveTo(int64_t scrollTop);

  const TIWTreeView& FTree;
  std::vector<TIWTreeViewItem*> FRoots;
  bool FRootsStale = false;
  std::unordered_set<const TIWTreeViewItem*> FExpanded;
  int FFirst = 0;
  bool FStale = false;
  bool FSentWindowed = false;
  int64_t FScrollTop = 0;  // px, as the browser told it or the server moved it
  bool FScrollMoved = false;
  int64_t FPlacedFor = -1;  // the selected item the window was last placed for
};

}  // namespace kav
