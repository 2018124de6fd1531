// TIWTreeModelRows: a model's rows as the items of one tree. A top-level row gets its item, and
// its descendants theirs, the first time the tree or the form asks for it; items stay, so
// pointers to them stay valid, until the tree is cleared.
//
// The items read as if the tree had been built item by item from the model: the index of an
// item is its row's flat index, the model's rows first and then the items the form added
// itself, in the order it added them. A row whose item the form freed is gone from the tree
// (and from the indexes after it) although the model still has it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <kav/platform/iw/IWTreeModel.h>

namespace kav {

class TIWTreeViewItem;
class TIWTreeViewItems;

class TIWTreeModelRows final : public TIWTreeModelObserver {
 public:
  TIWTreeModelRows(TIWTreeViewItems* items, std::shared_ptr<const TIWTreeModel> model);
  ~TIWTreeModelRows();
  TIWTreeModelRows(const TIWTreeModelRows&) = delete;
  TIWTreeModelRows& operator=(const TIWTreeModelRows&) = delete;

  const TIWTreeModel& Model() const { return *FModel; }

  // The items in flat order, as the form counts them.
  int ItemCount() const;
  TIWTreeViewItem* ItemAt(int index);  // EListError when out of range
  int IndexOf(const TIWTreeViewItem& item) const;
  // The item of a row, made when it has none; null when the form freed it or one above it.
  TIWTreeViewItem* ItemOfRow(TIWTreePath path);

  // The top-level items not hidden, in order.
  int RootCount();
  TIWTreeViewItem* RootAt(int index);
  int RootIndexOf(const TIWTreeViewItem& root);  // -1: hidden

  // What the form did to the items.
  void Added(TIWTreeViewItem& item);  // an item of its own
  void Freed(const TIWTreeViewItem& item);
  void RootsChanged() { FRootsStale = true; }  // one was hidden or shown
  // Hides or shows a top-level row, through its item when it has one.
  void SetRootHidden(int64_t row, bool hidden);

  void RowsInserted(TIWTreePath parent, int64_t first, int64_t count) override;
  void RowsRemoved(TIWTreePath parent, int64_t first, int64_t count) override;
  void RowsChanged(TIWTreePath parent, int64_t first, int64_t count) override;

 private:
  // A row freed by the form, under a parent that has its item (null: a top-level row).
  struct TGone {
    const TIWTreeViewItem* Parent;
    int64_t Row;
  };
  struct TFlatRange {
    int64_t First, Size;
  };
  std::vector<int64_t> PathOf(const TIWTreeViewItem& item) const;
  std::vector<TFlatRange> GoneRanges() const;  // by their first flat index
  void AddRowRanges(std::vector<int64_t>& path, std::vector<TFlatRange>& ranges) const;
  int64_t GoneSize() const;
  // The item of a row, made with its descendants' when it has none.
  TIWTreeViewItem* ItemOfPath(TIWTreePath path);
  TIWTreeViewItem* MakeItem(TIWTreeViewItem* parent, std::vector<int64_t>& path);
  void ReadRow(TIWTreeViewItem& item, TIWTreePath path) const;
  TIWTreeViewItem* ParentItemOf(TIWTreePath parent) const;  // null: none yet, or the top
  TIWTreeViewItem* ChildOfRow(const TIWTreeViewItem* parent, int64_t row) const;
  void Recount();

  TIWTreeViewItems* FItems;
  std::shared_ptr<const TIWTreeModel> FModel;
  std::unordered_map<int64_t, TIWTreeViewItem*> FRootItems;  // by top-level row
  std::vector<TGone> FGone;
  std::vector<TIWTreeViewItem*> FOwnItems;  // added by the form, in order
  bool FModelRemoving = false;              // items freed because their rows went
  // The top-level rows not shown (gone or hidden), ascending, and the form's own top-level
  // items that show.
  std::vector<int64_t> FHiddenRoots;
  std::vector<TIWTreeViewItem*> FOwnRoots;
  bool FRootsStale = true;
  // By top-level row without an item: hidden. Empty until a row is hidden.
  std::vector<bool> FHiddenRows;
};

}  // namespace kav
