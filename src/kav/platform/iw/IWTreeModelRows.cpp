#include <kav/platform/iw/IWTreeModelRows.h>

#include <algorithm>
#include <limits>

#include <kav/platform/iw/IWTreeView.h>

namespace kav {

namespace {
int AsIndex(int64_t count) {
  if (count > std::numeric_limits<int>::max())
    throw EListError("A tree holds at most 2,147,483,647 items");
  return static_cast<int>(count);
}

// A row at or after `first` moves by `by`.
int64_t Shifted(int64_t row, int64_t first, int64_t by) {
  return row >= first ? row + by : row;
}
}  // namespace

TIWTreeModelRows::TIWTreeModelRows(TIWTreeViewItems* items,
                                   std::shared_ptr<const TIWTreeModel> model)
    : FItems(items), FModel(std::move(model)) {
  FModel->Attach(this);
}

TIWTreeModelRows::~TIWTreeModelRows() {
  FModel->Detach(this);
}

std::vector<int64_t> TIWTreeModelRows::PathOf(const TIWTreeViewItem& item) const {
  std::vector<int64_t> path;
  for (const TIWTreeViewItem* at = &item; at; at = at->Parent()) path.push_back(at->FRow);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<TIWTreeModelRows::TFlatRange> TIWTreeModelRows::GoneRanges() const {
  std::vector<TFlatRange> ranges;
  ranges.reserve(FGone.size());
  for (const TGone& gone : FGone) {
    std::vector<int64_t> path = gone.Parent ? PathOf(*gone.Parent) : std::vector<int64_t>();
    path.push_back(gone.Row);
    if (FModel->FlatNested())
      ranges.push_back({FModel->FlatIndex(path), FModel->FlatSize(path)});
    else
      AddRowRanges(path, ranges);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const TFlatRange& a, const TFlatRange& b) { return a.First < b.First; });
  return ranges;
}

// Level by level, a row and its descendants lie apart: one range each.
void TIWTreeModelRows::AddRowRanges(std::vector<int64_t>& path,
                                    std::vector<TFlatRange>& ranges) const {
  ranges.push_back({FModel->FlatIndex(path), 1});
  const int64_t children = FModel->RowCount(path);
  for (int64_t child = 0; child < children; ++child) {
    path.push_back(child);
    AddRowRanges(path, ranges);
    path.pop_back();
  }
}

int64_t TIWTreeModelRows::GoneSize() const {
  int64_t size = 0;
  for (const TFlatRange& range : GoneRanges()) size += range.Size;
  return size;
}

int TIWTreeModelRows::ItemCount() const {
  return AsIndex(FModel->FlatCount() - GoneSize() + static_cast<int64_t>(FOwnItems.size()));
}

TIWTreeViewItem* TIWTreeModelRows::ItemAt(int index) {
  const int64_t fromModel = FModel->FlatCount() - GoneSize();
  if (index < 0 || index - fromModel >= static_cast<int64_t>(FOwnItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  if (index >= fromModel) return FOwnItems[static_cast<size_t>(index - fromModel)];
  int64_t flat = index;
  for (const TFlatRange& range : GoneRanges())
    if (range.First <= flat) flat += range.Size;
  return ItemOfPath(FModel->PathAtFlatIndex(flat));
}

int TIWTreeModelRows::IndexOf(const TIWTreeViewItem& item) const {
  if (!item.FFromModel) {
    auto own = std::find(FOwnItems.begin(), FOwnItems.end(), &item);
    return AsIndex(FModel->FlatCount() - GoneSize() + (own - FOwnItems.begin()));
  }
  int64_t flat = FModel->FlatIndex(PathOf(item));
  const int64_t at = flat;
  for (const TFlatRange& range : GoneRanges())
    if (range.First < at) flat -= range.Size;
  return AsIndex(flat);
}

void TIWTreeModelRows::Recount() {
  if (!FRootsStale) return;
  FHiddenRoots.clear();
  for (const TGone& gone : FGone)
    if (!gone.Parent) FHiddenRoots.push_back(gone.Row);
  for (const auto& [row, item] : FRootItems)
    if (item->Hidden()) FHiddenRoots.push_back(row);
  for (size_t row = 0; row < FHiddenRows.size(); ++row)
    if (FHiddenRows[row]) FHiddenRoots.push_back(static_cast<int64_t>(row));
  std::sort(FHiddenRoots.begin(), FHiddenRoots.end());
  FOwnRoots.clear();
  for (TIWTreeViewItem* item : FOwnItems)
    if (!item->Parent() && !item->Hidden()) FOwnRoots.push_back(item);
  FRootsStale = false;
}

int TIWTreeModelRows::RootCount() {
  Recount();
  return AsIndex(FModel->RowCount({}) - static_cast<int64_t>(FHiddenRoots.size()) +
                 static_cast<int64_t>(FOwnRoots.size()));
}

// The shown row at `index` has as many hidden rows before it as there are hidden rows h, the
// k-th, with h - k <= index.
TIWTreeViewItem* TIWTreeModelRows::RootAt(int index) {
  Recount();
  const int64_t shown = FModel->RowCount({}) - static_cast<int64_t>(FHiddenRoots.size());
  if (index >= shown) return FOwnRoots.at(static_cast<size_t>(index - shown));
  int64_t before = 0, after = static_cast<int64_t>(FHiddenRoots.size());
  while (before < after) {
    const int64_t middle = (before + after) / 2;
    if (FHiddenRoots[static_cast<size_t>(middle)] - middle <= index)
      before = middle + 1;
    else
      after = middle;
  }
  const int64_t row = index + before;
  return ItemOfPath(std::vector<int64_t>{row});
}

int TIWTreeModelRows::RootIndexOf(const TIWTreeViewItem& root) {
  Recount();
  if (!root.FFromModel) {
    auto own = std::find(FOwnRoots.begin(), FOwnRoots.end(), &root);
    if (own == FOwnRoots.end()) return -1;
    return AsIndex(FModel->RowCount({}) - static_cast<int64_t>(FHiddenRoots.size()) +
                   (own - FOwnRoots.begin()));
  }
  auto hidden = std::lower_bound(FHiddenRoots.begin(), FHiddenRoots.end(), root.FRow);
  if (hidden != FHiddenRoots.end() && *hidden == root.FRow) return -1;
  return AsIndex(root.FRow - (hidden - FHiddenRoots.begin()));
}

TIWTreeViewItem* TIWTreeModelRows::ItemOfRow(TIWTreePath path) {
  for (size_t depth = 0; depth < path.size(); ++depth)
    if (path[depth] < 0 || path[depth] >= FModel->RowCount(path.first(depth)))
      throw EListError("No row " + IntToStr(path[depth]) + " in the model");
  for (const TGone& gone : FGone)
    if (!gone.Parent && gone.Row == path[0]) return nullptr;
  return ItemOfPath(path);
}

// Below a top-level row, a row without an item was freed: its parent made the items of all its
// rows.
TIWTreeViewItem* TIWTreeModelRows::ItemOfPath(TIWTreePath path) {
  auto root = FRootItems.find(path[0]);
  TIWTreeViewItem* item;
  if (root != FRootItems.end()) {
    item = root->second;
  } else {
    std::vector<int64_t> top{path[0]};
    item = MakeItem(nullptr, top);
  }
  for (size_t depth = 1; item && depth < path.size(); ++depth) item = ChildOfRow(item, path[depth]);
  return item;
}

TIWTreeViewItem* TIWTreeModelRows::MakeItem(TIWTreeViewItem* parent, std::vector<int64_t>& path) {
  TIWTreeViewItem* item = FItems->AddItem(parent);
  item->FFromModel = true;
  item->FRow = AsIndex(path.back());
  ReadRow(*item, path);
  if (!parent) {
    FRootItems[path.back()] = item;
    // From now on the item says whether the row shows.
    if (auto row = static_cast<size_t>(path.back()); row < FHiddenRows.size() && FHiddenRows[row]) {
      item->FHidden = true;
      FHiddenRows[row] = false;
    }
  }
  const int64_t children = FModel->RowCount(path);
  for (int64_t child = 0; child < children; ++child) {
    path.push_back(child);
    MakeItem(item, path);
    path.pop_back();
  }
  return item;
}

void TIWTreeModelRows::ReadRow(TIWTreeViewItem& item, TIWTreePath path) const {
  item.SetCaption(FModel->Caption(path));
  item.SetKey(FModel->Key(path));
  item.SetImage(FModel->Image(path));
  item.SetImageFolded(FModel->ImageFolded(path));
  item.SetImageUnfolded(FModel->ImageUnfolded(path));
}

TIWTreeViewItem* TIWTreeModelRows::ParentItemOf(TIWTreePath parent) const {
  if (parent.empty()) return nullptr;
  auto root = FRootItems.find(parent[0]);
  TIWTreeViewItem* item = root == FRootItems.end() ? nullptr : root->second;
  for (size_t depth = 1; item && depth < parent.size(); ++depth)
    item = ChildOfRow(item, parent[depth]);
  return item;
}

TIWTreeViewItem* TIWTreeModelRows::ChildOfRow(const TIWTreeViewItem* parent, int64_t row) const {
  for (TIWTreeViewItem* child : parent->Children())
    if (child->FFromModel && child->FRow == row) return child;
  return nullptr;
}

void TIWTreeModelRows::SetRootHidden(int64_t row, bool hidden) {
  if (row < 0 || row >= FModel->RowCount({}))
    throw EListError("No row " + IntToStr(row) + " in the model");
  if (auto root = FRootItems.find(row); root != FRootItems.end())
    return root->second->SetHidden(hidden);
  for (const TGone& gone : FGone)
    if (!gone.Parent && gone.Row == row) return;
  if (FHiddenRows.empty()) FHiddenRows.assign(static_cast<size_t>(FModel->RowCount({})), false);
  if (FHiddenRows[static_cast<size_t>(row)] == hidden) return;
  FHiddenRows[static_cast<size_t>(row)] = hidden;
  FRootsStale = true;
  FItems->Tree()->ShownRowsChanged();
}

void TIWTreeModelRows::Added(TIWTreeViewItem& item) {
  FOwnItems.push_back(&item);
  if (!item.Parent()) FRootsStale = true;
}

void TIWTreeModelRows::Freed(const TIWTreeViewItem& item) {
  // Its descendants went first; what was noted of them goes with it.
  std::erase_if(FGone, [&](const TGone& gone) { return gone.Parent == &item; });
  if (!item.Parent()) FRootsStale = true;
  if (!item.FFromModel) {
    std::erase(FOwnItems, &item);
    return;
  }
  if (!item.Parent()) FRootItems.erase(item.FRow);
  if (!FModelRemoving) FGone.push_back({item.Parent(), item.FRow});
}

void TIWTreeModelRows::RowsInserted(TIWTreePath parent, int64_t first, int64_t count) {
  TIWTreeViewItem* parentItem = ParentItemOf(parent);
  if (!parent.empty() && !parentItem) return;  // nothing of it is held
  if (parent.empty()) {
    std::unordered_map<int64_t, TIWTreeViewItem*> moved;
    for (auto [row, item] : FRootItems) {
      item->FRow = AsIndex(Shifted(row, first, count));
      moved.emplace(item->FRow, item);
    }
    FRootItems = std::move(moved);
    if (!FHiddenRows.empty())
      FHiddenRows.insert(FHiddenRows.begin() + first, static_cast<size_t>(count), false);
  } else {
    for (TIWTreeViewItem* child : parentItem->Children())
      if (child->FFromModel) child->FRow = AsIndex(Shifted(child->FRow, first, count));
    // The new rows' items go before the form's own children, in row order.
    std::vector<int64_t> path(parent.begin(), parent.end());
    for (int64_t row = first; row < first + count; ++row) {
      path.push_back(row);
      MakeItem(parentItem, path);
      path.pop_back();
    }
    parentItem->SortChildren([](const TIWTreeViewItem* a, const TIWTreeViewItem* b) {
      if (a->FFromModel != b->FFromModel) return a->FFromModel;
      return a->FFromModel && a->FRow < b->FRow;
    });
  }
  for (TGone& gone : FGone)
    if (gone.Parent == parentItem) gone.Row = Shifted(gone.Row, first, count);
  FRootsStale = true;
  FItems->Tree()->RowsMoved();
}

void TIWTreeModelRows::RowsRemoved(TIWTreePath parent, int64_t first, int64_t count) {
  TIWTreeViewItem* parentItem = ParentItemOf(parent);
  if (!parent.empty() && !parentItem) return;
  std::vector<TIWTreeViewItem*> removed;
  if (parentItem) {
    for (TIWTreeViewItem* child : parentItem->Children())
      if (child->FFromModel && child->FRow >= first && child->FRow < first + count)
        removed.push_back(child);
  } else {
    for (auto [row, item] : FRootItems)
      if (row >= first && row < first + count) removed.push_back(item);
  }
  FModelRemoving = true;
  for (TIWTreeViewItem* item : removed) item->Free();
  FModelRemoving = false;
  std::erase_if(FGone, [&](const TGone& gone) {
    return gone.Parent == parentItem && gone.Row >= first && gone.Row < first + count;
  });
  for (TGone& gone : FGone)
    if (gone.Parent == parentItem) gone.Row = Shifted(gone.Row, first + count, -count);
  if (parentItem) {
    for (TIWTreeViewItem* child : parentItem->Children())
      if (child->FFromModel) child->FRow = AsIndex(Shifted(child->FRow, first + count, -count));
  } else {
    std::unordered_map<int64_t, TIWTreeViewItem*> moved;
    for (auto [row, item] : FRootItems) {
      item->FRow = AsIndex(Shifted(row, first + count, -count));
      moved.emplace(item->FRow, item);
    }
    FRootItems = std::move(moved);
    if (!FHiddenRows.empty())
      FHiddenRows.erase(FHiddenRows.begin() + first, FHiddenRows.begin() + first + count);
  }
  FRootsStale = true;
  FItems->Tree()->RowsMoved();
}

void TIWTreeModelRows::RowsChanged(TIWTreePath parent, int64_t first, int64_t count) {
  TIWTreeViewItem* parentItem = ParentItemOf(parent);
  if (!parent.empty() && !parentItem) return;
  std::vector<int64_t> path(parent.begin(), parent.end());
  for (int64_t row = first; row < first + count; ++row) {
    TIWTreeViewItem* item;
    if (parentItem) {
      item = ChildOfRow(parentItem, row);
    } else {
      auto root = FRootItems.find(row);
      item = root == FRootItems.end() ? nullptr : root->second;
    }
    if (!item) continue;
    path.push_back(row);
    ReadRow(*item, path);
    path.pop_back();
  }
}

}  // namespace kav
