#include <kav/platform/iw/IWTreeWindow.h>

#include <algorithm>

#include <kav/platform/iw/IWTreeModelRows.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

const std::vector<TIWTreeViewItem*>& TIWTreeWindow::Roots() {
  if (!FRootsStale) return FRoots;
  FRoots.clear();
  TIWTreeViewItems* items = FTree.Items();
  for (int i = 0; i < items->Count(); ++i) {
    TIWTreeViewItem* item = items->Items(i);
    if (item->Parent()) continue;
    if (item->Hidden()) {
      item->FRow = -1;
      continue;
    }
    item->FRow = static_cast<int>(FRoots.size());
    FRoots.push_back(item);
  }
  FRootsStale = false;
  return FRoots;
}

int TIWTreeWindow::RootCount() {
  if (TIWTreeModelRows* rows = FTree.ModelRows()) return rows->RootCount();
  return static_cast<int>(Roots().size());
}

TIWTreeViewItem* TIWTreeWindow::RootAt(int index) {
  if (TIWTreeModelRows* rows = FTree.ModelRows()) return rows->RootAt(index);
  return Roots()[static_cast<size_t>(index)];
}

int TIWTreeWindow::RootIndexOf(const TIWTreeViewItem& root) {
  if (TIWTreeModelRows* rows = FTree.ModelRows()) return rows->RootIndexOf(root);
  Roots();
  return root.FRow;
}

void TIWTreeWindow::Added(TIWTreeViewItem& item) {
  if (item.Parent()) return;
  if (!FTree.ModelRows()) {
    if (FRootsStale) return;
    item.FRow = static_cast<int>(FRoots.size());
    FRoots.push_back(&item);
  }
  if (Windowed()) FStale = true;
}

// A top-level item leaves the list of roots; the ones after it move up.
void TIWTreeWindow::Removed(const TIWTreeViewItem& item) {
  FExpanded.erase(&item);
  if (item.Parent()) return;
  FStale = true;
  if (FTree.ModelRows() || FRootsStale || item.FRow < 0) return;
  const auto at = static_cast<size_t>(item.FRow);
  if (at >= FRoots.size() || FRoots[at] != &item) {
    FRootsStale = true;
    return;
  }
  FRoots.erase(FRoots.begin() + static_cast<std::ptrdiff_t>(at));
  for (size_t i = at; i < FRoots.size(); ++i) FRoots[i]->FRow = static_cast<int>(i);
}

void TIWTreeWindow::FoldChanged(TIWTreeViewItem& item) {
  if (item.Expanded())
    FExpanded.insert(&item);
  else
    FExpanded.erase(&item);
  // Rows outside the window take another height: its padding changes.
  if (Windowed() && !Contains(item)) FStale = true;
}

void TIWTreeWindow::RootsMoved() {
  FRootsStale = true;
  FStale = true;
}

void TIWTreeWindow::RootsCleared() {
  FRoots.clear();
  FRootsStale = false;
}

int TIWTreeWindow::First() {
  // Items freed since the window was placed may leave it short: it ends at the last item.
  return std::max(0, std::min(FFirst, RootCount() - Size()));
}

int TIWTreeWindow::Size() const {
  return std::max(40, 4 * FTree.Height() / kRowHeight);
}

bool TIWTreeWindow::Windowed() {
  return FTree.Height() > 0 && RootCount() > Size();
}

int64_t TIWTreeWindow::RowsUnder(const TIWTreeViewItem& item) const {
  if (!item.Expanded()) return 0;
  int64_t rows = 0;
  for (const TIWTreeViewItem* child : item.Children())
    if (!child->Hidden()) rows += 1 + RowsUnder(*child);
  return rows;
}

std::vector<std::pair<int, const TIWTreeViewItem*>> TIWTreeWindow::ExpandedRoots() {
  std::vector<std::pair<int, const TIWTreeViewItem*>> expanded;
  for (const TIWTreeViewItem* item : FExpanded) {
    if (item->Parent() || item->Children().empty()) continue;
    const int index = RootIndexOf(*item);
    if (index >= 0) expanded.emplace_back(index, item);
  }
  std::sort(expanded.begin(), expanded.end());
  return expanded;
}

int64_t TIWTreeWindow::RowsBefore(int rootIndex) {
  int64_t rows = rootIndex;
  for (const auto& [index, root] : ExpandedRoots())
    if (index < rootIndex) rows += RowsUnder(*root);
  return rows;
}

int TIWTreeWindow::RootAtRow(int64_t row) {
  int64_t under = 0;  // rows of unfolded items above
  for (const auto& [index, root] : ExpandedRoots()) {
    if (row < index + under) break;
    const int64_t rows = RowsUnder(*root);
    if (row <= index + under + rows) return index;
    under += rows;
  }
  const int64_t index = std::min<int64_t>(row - under, static_cast<int64_t>(RootCount()) - 1);
  return static_cast<int>(std::max<int64_t>(index, 0));
}

bool TIWTreeWindow::Contains(const TIWTreeViewItem& item) {
  const TIWTreeViewItem* root = &item;
  while (root->Parent()) root = root->Parent();
  const int index = RootIndexOf(*root);
  return index >= First() && index < First() + Size();
}

void TIWTreeWindow::MoveTo(int64_t scrollTop) {
  const int count = RootCount();
  // The window reaches a box and a half above what is shown and the rest below.
  int first = RootAtRow(scrollTop / kRowHeight) - Size() * 3 / 8;
  first = std::max(0, std::min(first, count - Size()));
  if (first != FFirst) FStale = true;
  FFirst = first;
}

void TIWTreeWindow::Scrolled(int64_t scrollTop) {
  FScrollTop = scrollTop;
  if (Windowed()) MoveTo(FScrollTop);
}

void TIWTreeWindow::Place() {
  const TIWTreeViewItem* selected = FTree.Selected();
  const int64_t selectedId = selected ? selected->Id() : -1;
  if (selectedId == FPlacedFor) return;
  FPlacedFor = selectedId;
  if (!selected || !selected->Shown() || !Windowed() || Contains(*selected)) return;
  const TIWTreeViewItem* root = selected;
  while (root->Parent()) root = root->Parent();
  const int index = RootIndexOf(*root);
  FScrollTop =
      std::max<int64_t>(0, (RowsBefore(index) - FTree.Height() / kRowHeight / 3) * kRowHeight);
  FScrollMoved = true;
  MoveTo(FScrollTop);
  FStale = true;
}

void TIWTreeWindow::StartAtTop() {
  FScrollTop = 0;
  FFirst = 0;
  FPlacedFor = -1;
}

void TIWTreeWindow::Sent() {
  FStale = false;
  FScrollMoved = false;
  FSentWindowed = Windowed();
}

}  // namespace kav
