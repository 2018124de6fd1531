// TkavKeyedRowsModel: the rows of a keyed tree (uIWKeyedTree.h) read once from the tables. The
// top-level rows are a table's key column in table order; a row's children are the values its
// key has in a link table's value column, in that table's order (a holder listed twice in the
// table shows them twice). Or the children are members: the top-level rows of another model whose
// keys a link table lists for the row, in that model's order (TkavKeyedRows::Members). Captions
// are the keys escaped; the images are those AddKeyedItem gives. A model never changes, so the
// sessions that read the same rows share one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <kav/platform/db/DataSet.h>
#include <kav/platform/iw/IWTreeModel.h>

namespace kav {

class TkavKeyedRowsModel;

// One top-level row written: the row at `Removed` gone (none when -1) and, at `Inserted` among
// the rows after that (none when -1), a row keyed `Key` whose other find text is `OtherText`
// (when the rows have one) and whose children are `Children`, in order; in a members' model, the
// members at `MemberRows` of the members, ascending.
struct TkavRootChange {
  int64_t Removed = -1;
  int64_t Inserted = -1;
  String Key{};
  std::optional<String> OtherText{};
  std::vector<String> Children{};
  std::vector<int64_t> MemberRows{};
};

struct TkavKeyedRows {
  TDataSet* Table = nullptr;
  String KeyField{};
  // The other text a top-level row is found by (a full name, a description); none when empty.
  String FindTextField{};
  String Image{};
  bool FoldImages = false;  // top-level rows show the image folded and unfolded too
  // The children; none without a link table.
  TDataSet* Links = nullptr;
  String HolderField{}, ValueField{};
  String LinkImage{};
  // With members: a link row names a holder and, in ValueField, a member; a row's children are
  // the members' rows whose keys its link rows name, in the members' order, each once.
  const TkavKeyedRowsModel* Members = nullptr;
};

class TkavKeyedRowsModel : public TIWTreeModel {
 public:
  // Reads the rows from the tables' cursors; `sharingKey` names the rows read, empty when they
  // are a table's own.
  explicit TkavKeyedRowsModel(const TkavKeyedRows& source, String sharingKey = {});

  // This model less every child keyed `childKey` under the top-level rows keyed `rootKey`: the
  // rows after that one link row went, without reading the tables again. Its rows are no
  // process's shared rows, so it is nobody else's.
  std::shared_ptr<const TkavKeyedRowsModel> WithoutChild(std::string_view rootKey,
                                                         std::string_view childKey) const;
  // A members' model (TkavKeyedRows::Members) with one link row more, naming `memberKey` under
  // `rootKey`: the rows of `members` so keyed join those top-level rows' children, in the
  // members' order, each once. `members` is the model this one was built over.
  std::shared_ptr<const TkavKeyedRowsModel> WithMember(std::string_view rootKey,
                                                       const TkavKeyedRowsModel& members,
                                                       std::string_view memberKey) const;

  // This model after one top-level row was written: the rows the tables now hold when that write
  // is the only change, without reading them again. A members' model takes the members' model it
  // was built over.
  std::shared_ptr<const TkavKeyedRowsModel> WithRootChanged(
      const TkavRootChange& change, const TkavKeyedRowsModel* members = nullptr) const;
  // A members' model after one of its members' rows was written: the member at `removed` of
  // the members gone (none when -1), and the member at `inserted` of the members after that
  // (none when -1), keyed `memberKey`, among the children of the top-level rows keyed as one
  // of `holders`.
  std::shared_ptr<const TkavKeyedRowsModel> WithMemberRowChanged(
      int64_t removed, int64_t inserted, std::string_view memberKey,
      const std::vector<String>& holders) const;

  const String& SharingKey() const { return FSharingKey; }
  // The shared row sets it was read from (none when they are a table's own).
  const std::vector<String>& RowsKeys() const { return FRowsKeys; }
  // What a find box looks in for a top-level row: its key, then a line feed and its other text
  // when the rows have one, lower-cased (LowerCased).
  std::string_view FindText(int64_t root) const;

  int64_t RowCount(TIWTreePath parent) const override;
  std::vector<int64_t> RootsWithKey(std::string_view key) const override;
  std::string_view Key(TIWTreePath row) const override;
  const String& Image(TIWTreePath row) const override;
  const String& ImageFolded(TIWTreePath row) const override;
  const String& ImageUnfolded(TIWTreePath row) const override;
  // A members' model is in the order of a tree whose members were added after every top-level
  // row.
  bool FlatNested() const override { return !FLevelOrder; }
  int64_t FlatCount() const override { return FFirstFlat.back(); }
  int64_t FlatSize(TIWTreePath row) const override;
  int64_t FlatIndex(TIWTreePath row) const override;
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override;

 private:
  // A copy of `from` whose children under the top-level rows keyed `rootKey` went through `edit`.
  using TChildrenEdit = std::function<void(TkavKeyedRowsModel& copy, std::vector<uint32_t>&)>;
  TkavKeyedRowsModel(const TkavKeyedRowsModel& from, std::string_view rootKey,
                     const TChildrenEdit& edit);
  // A copy of `from`'s values and looks without its top-level rows, which AddRoot then gives.
  struct TWithoutRoots {};
  TkavKeyedRowsModel(const TkavKeyedRowsModel& from, TWithoutRoots);
  void AddRoot(std::string_view key, std::string_view findText, const uint32_t* children,
               size_t count);
  // Gives this model `from`'s top-level rows [first, last) after its own, a block at a time.
  void CopyRoots(const TkavKeyedRowsModel& from, size_t first, size_t last);
  // The children of each top-level row, as numbers of values in FValues.
  std::vector<std::vector<uint32_t>> LinkChildren(const TkavKeyedRows& source);
  std::vector<std::vector<uint32_t>> MemberChildren(const TkavKeyedRows& source);
  static std::string_view Text(const String& texts, const std::vector<uint32_t>& ends, size_t at);
  // The keys one after another, each ending where its entry says; the link table's values
  // likewise, each once, and the children as their numbers, top-level row after row.
  String FKeys;
  std::vector<uint32_t> FKeyEnds;
  String FFindTexts;
  std::vector<uint32_t> FFindEnds;
  String FValues;
  std::vector<uint32_t> FValueEnds;
  // A members' model: the members' row of each value.
  std::vector<int> FMemberRows;
  std::vector<uint32_t> FChildren;
  // The nested flat index of each top-level row, and after the last the count of rows: its
  // children start in FChildren at that index less its row.
  std::vector<int64_t> FFirstFlat{0};
  bool FLevelOrder = false;
  size_t FirstChild(size_t root) const { return static_cast<size_t>(FFirstFlat[root]) - root; }
  String FImage, FLinkImage;
  bool FFoldImages;
  String FSharingKey;
  std::vector<String> FRowsKeys;
};

// The model of the tables' rows as they are now (each table read fresh): one built once and
// shared by all who ask while both tables hold rows shared under the same keys (SharedRows.h),
// and kept while those rows are; two asking for it at once build it once. A table with rows of
// its own gets a model of its own.
std::shared_ptr<const TkavKeyedRowsModel> SharedKeyedRowsModel(const TkavKeyedRows& source);

}  // namespace kav
