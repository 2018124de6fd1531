// TIWTreeModel: the rows a tree view shows, asked for as they are needed, so that a view holds
// items only for what it shows or was touched. A row is addressed by its path: its position
// among its parent's rows, after its parent's path (the empty path is above the top level).
//
// Flat order is the order of an item-built tree filled from the top: each row, then its
// descendants, then its next sibling; or, for a model that says so, filled level by level: the
// top-level rows, then the children of each in turn. The flat walks here ask every row; a large
// model answers them from an index of its own.
//
// A model that changes tells the views attached to it, from the thread that changed it; a model
// shared by several sessions does not change.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

using TIWTreePath = std::span<const int64_t>;

class TIWTreeModelObserver {
 public:
  // Rows [first, first + count) under `parent`, as the model now numbers them.
  virtual void RowsInserted(TIWTreePath parent, int64_t first, int64_t count) = 0;
  // Rows [first, first + count) under `parent`, as the model numbered them before.
  virtual void RowsRemoved(TIWTreePath parent, int64_t first, int64_t count) = 0;
  // Their caption or images.
  virtual void RowsChanged(TIWTreePath parent, int64_t first, int64_t count) = 0;

 protected:
  ~TIWTreeModelObserver() = default;
};

class TIWTreeModel {
 public:
  virtual ~TIWTreeModel() = default;

  virtual int64_t RowCount(TIWTreePath parent) const = 0;
  // The text the form knows the row by; the view lasts as long as the model.
  virtual std::string_view Key(TIWTreePath row) const = 0;
  // HTML, as an item's caption; the key escaped unless a model says otherwise.
  virtual String Caption(TIWTreePath row) const;
  // Image URLs as an item's; empty: none (a row without a folded or unfolded image shows its
  // plain one).
  virtual const String& Image(TIWTreePath row) const;
  virtual const String& ImageFolded(TIWTreePath row) const;
  virtual const String& ImageUnfolded(TIWTreePath row) const;

  // Whether a row's descendants follow it at once in flat order.
  virtual bool FlatNested() const { return true; }
  // Every row, in flat order.
  virtual int64_t FlatCount() const;
  // The row and its descendants.
  virtual int64_t FlatSize(TIWTreePath row) const;
  virtual int64_t FlatIndex(TIWTreePath row) const;
  // The path of the row at a flat index within [0, FlatCount()).
  virtual std::vector<int64_t> PathAtFlatIndex(int64_t index) const;
  // The top-level rows whose key is `key`, ascending.
  virtual std::vector<int64_t> RootsWithKey(std::string_view key) const;

  void Attach(TIWTreeModelObserver* observer) const;
  void Detach(TIWTreeModelObserver* observer) const;

 protected:
  void NotifyRowsInserted(TIWTreePath parent, int64_t first, int64_t count) const;
  void NotifyRowsRemoved(TIWTreePath parent, int64_t first, int64_t count) const;
  void NotifyRowsChanged(TIWTreePath parent, int64_t first, int64_t count) const;

 private:
  // Views of several sessions attach to a shared model from their own threads.
  mutable std::mutex FObserversLock;
  mutable std::vector<TIWTreeModelObserver*> FObservers;
  std::vector<TIWTreeModelObserver*> Observers() const;
};

}  // namespace kav
