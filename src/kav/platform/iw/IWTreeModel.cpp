#include <kav/platform/iw/IWTreeModel.h>

#include <algorithm>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

namespace {
std::vector<int64_t> ChildPath(TIWTreePath parent, int64_t row) {
  std::vector<int64_t> path(parent.begin(), parent.end());
  path.push_back(row);
  return path;
}
}  // namespace

String TIWTreeModel::Caption(TIWTreePath row) const {
  return HtmlEscape(Key(row));
}

namespace {
const String& NoImage() {
  static const String none;
  return none;
}
}  // namespace

const String& TIWTreeModel::Image(TIWTreePath) const {
  return NoImage();
}

const String& TIWTreeModel::ImageFolded(TIWTreePath) const {
  return NoImage();
}

const String& TIWTreeModel::ImageUnfolded(TIWTreePath) const {
  return NoImage();
}

int64_t TIWTreeModel::FlatCount() const {
  int64_t count = 0;
  const int64_t roots = RowCount({});
  for (int64_t row = 0; row < roots; ++row) count += FlatSize(ChildPath({}, row));
  return count;
}

int64_t TIWTreeModel::FlatSize(TIWTreePath row) const {
  int64_t size = 1;
  const int64_t children = RowCount(row);
  for (int64_t child = 0; child < children; ++child) size += FlatSize(ChildPath(row, child));
  return size;
}

// Each ancestor comes before its descendants, each earlier sibling with all of its own.
int64_t TIWTreeModel::FlatIndex(TIWTreePath row) const {
  int64_t index = 0;
  for (size_t depth = 0; depth < row.size(); ++depth) {
    const TIWTreePath parent = row.first(depth);
    for (int64_t sibling = 0; sibling < row[depth]; ++sibling)
      index += FlatSize(ChildPath(parent, sibling));
    if (depth > 0) ++index;  // the parent itself
  }
  return index;
}

std::vector<int64_t> TIWTreeModel::PathAtFlatIndex(int64_t index) const {
  if (index < 0) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  std::vector<int64_t> path;
  for (;;) {
    const int64_t rows = RowCount(path);
    int64_t row = 0;
    for (; row < rows; ++row) {
      const int64_t size = FlatSize(ChildPath(path, row));
      if (index < size) break;
      index -= size;
    }
    if (row == rows) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    path.push_back(row);
    if (index == 0) return path;
    --index;  // past the row itself, into its children
  }
}

std::vector<int64_t> TIWTreeModel::RootsWithKey(std::string_view key) const {
  std::vector<int64_t> rows;
  const int64_t roots = RowCount({});
  for (int64_t row = 0; row < roots; ++row)
    if (Key(std::vector<int64_t>{row}) == key) rows.push_back(row);
  return rows;
}

void TIWTreeModel::Attach(TIWTreeModelObserver* observer) const {
  std::lock_guard lock(FObserversLock);
  FObservers.push_back(observer);
}

void TIWTreeModel::Detach(TIWTreeModelObserver* observer) const {
  std::lock_guard lock(FObserversLock);
  std::erase(FObservers, observer);
}

std::vector<TIWTreeModelObserver*> TIWTreeModel::Observers() const {
  std::lock_guard lock(FObserversLock);
  return FObservers;
}

void TIWTreeModel::NotifyRowsInserted(TIWTreePath parent, int64_t first, int64_t count) const {
  for (TIWTreeModelObserver* observer : Observers()) observer->RowsInserted(parent, first, count);
}

void TIWTreeModel::NotifyRowsRemoved(TIWTreePath parent, int64_t first, int64_t count) const {
  for (TIWTreeModelObserver* observer : Observers()) observer->RowsRemoved(parent, first, count);
}

void TIWTreeModel::NotifyRowsChanged(TIWTreePath parent, int64_t first, int64_t count) const {
  for (TIWTreeModelObserver* observer : Observers()) observer->RowsChanged(parent, first, count);
}

}  // namespace kav
