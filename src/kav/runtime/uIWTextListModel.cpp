#include <kav/runtime/uIWTextListModel.h>

namespace kav {

TkavTextListModel::TkavTextListModel(std::vector<String> texts, String image)
    : FTexts(std::move(texts)), FImage(std::move(image)) {}

int64_t TkavTextListModel::RowCount(TIWTreePath parent) const {
  return parent.empty() ? static_cast<int64_t>(FTexts.size()) : 0;
}

std::string_view TkavTextListModel::Key(TIWTreePath row) const {
  return FTexts.at(static_cast<size_t>(row[0]));
}

std::vector<int64_t> TkavTextListModel::PathAtFlatIndex(int64_t index) const {
  if (index < 0 || index >= FlatCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return {index};
}

}  // namespace kav
