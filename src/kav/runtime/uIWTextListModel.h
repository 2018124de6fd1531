// TkavTextListModel: a flat list of texts, each a top-level row with the same plain image, for a
// tree that shows one answer at a time (the effective-rights panel): the view makes items only
// for the rows it shows, however long the list.
#pragma once

#include <vector>

#include <kav/platform/iw/IWTreeModel.h>

namespace kav {

class TkavTextListModel : public TIWTreeModel {
 public:
  TkavTextListModel(std::vector<String> texts, String image);

  int64_t RowCount(TIWTreePath parent) const override;
  std::string_view Key(TIWTreePath row) const override;
  const String& Image(TIWTreePath) const override { return FImage; }
  int64_t FlatCount() const override { return static_cast<int64_t>(FTexts.size()); }
  int64_t FlatSize(TIWTreePath) const override { return 1; }
  int64_t FlatIndex(TIWTreePath row) const override { return row[0]; }
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override;

 private:
  std::vector<String> FTexts;
  String FImage;
};

}  // namespace kav
