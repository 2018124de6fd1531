// TkavTextListModel: a flat list of texts, each a top-level row with the same plain image, for a
// tree that shows one answer at a time (the effective-rights panel): the view makes items only
// for the rows it shows, however long the list. The texts may be given, or made by a function
// when first shown.
#pragma once

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <kav/platform/iw/IWTreeModel.h>

namespace kav {

class TkavTextListModel : public TIWTreeModel {
 public:
  TkavTextListModel(std::vector<String> texts, String image);
  // Rows 0 to count - 1, row i's text made by textAt(i) when first asked for.
  TkavTextListModel(int64_t count, std::function<String(int64_t)> textAt, String image);

  int64_t RowCount(TIWTreePath parent) const override;
  std::string_view Key(TIWTreePath row) const override;
  const String& Image(TIWTreePath) const override { return FImage; }
  int64_t FlatCount() const override { return FCount; }
  int64_t FlatSize(TIWTreePath) const override { return 1; }
  int64_t FlatIndex(TIWTreePath row) const override { return row[0]; }
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override;

 private:
  std::vector<String> FTexts;
  int64_t FCount;
  std::function<String(int64_t)> FTextAt;
  String FImage;
  // The texts made so far; a node's text stays where it is, as Key's answer must.
  mutable std::mutex FMadeLock;
  mutable std::unordered_map<int64_t, String> FMade;
};

}  // namespace kav
