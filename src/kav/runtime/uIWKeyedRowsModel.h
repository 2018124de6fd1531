// TkavKeyedRowsModel: the rows of a keyed tree (uIWKeyedTree.h) read once from the tables. The
// top-level rows are a table's key column in table order; a row's children are the values its
// key has in a link table's value column, in that table's order (a holder listed twice in the
// table shows them twice). Captions are the keys escaped; the images are those AddKeyedItem
// gives. A model never changes, so the sessions that read the same rows share one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <kav/platform/db/DataSet.h>
#include <kav/platform/iw/IWTreeModel.h>

namespace kav {

struct TkavKeyedRows {
  TDataSet* Table = nullptr;
  String KeyField{};
  String Image{};
  bool FoldImages = false;  // top-level rows show the image folded and unfolded too
  // The children; none without a link table.
  TDataSet* Links = nullptr;
  String HolderField{}, ValueField{};
  String LinkImage{};
};

class TkavKeyedRowsModel : public TIWTreeModel {
 public:
  // Reads the rows from the tables' cursors.
  explicit TkavKeyedRowsModel(const TkavKeyedRows& source);

  int64_t RowCount(TIWTreePath parent) const override;
  std::string_view Key(TIWTreePath row) const override;
  const String& Image(TIWTreePath row) const override;
  const String& ImageFolded(TIWTreePath row) const override;
  const String& ImageUnfolded(TIWTreePath row) const override;
  int64_t FlatCount() const override { return FFirstFlat.back(); }
  int64_t FlatSize(TIWTreePath row) const override;
  int64_t FlatIndex(TIWTreePath row) const override;
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override;

 private:
  static std::string_view Text(const String& texts, const std::vector<uint32_t>& ends, size_t at);
  // The keys one after another, each ending where its entry says; the link table's values
  // likewise, each once, and the children as their numbers, top-level row after row.
  String FKeys;
  std::vector<uint32_t> FKeyEnds;
  String FValues;
  std::vector<uint32_t> FValueEnds;
  std::vector<uint32_t> FChildren;
  // The flat index of each top-level row, and after the last the count of rows: its children
  // start in FChildren at its flat index less its row.
  std::vector<int64_t> FFirstFlat{0};
  String FImage, FLinkImage;
  bool FFoldImages;
};

// The model of the tables' rows as they are now (each table read fresh): one built once and
// shared by all who ask while both tables hold rows shared under the same keys (SharedRows.h);
// two asking for it at once build it once. A table with rows of its own gets a model of its own.
std::shared_ptr<const TkavKeyedRowsModel> SharedKeyedRowsModel(const TkavKeyedRows& source);

}  // namespace kav
