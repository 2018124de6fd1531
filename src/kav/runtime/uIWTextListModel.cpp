#include <kav/runtime/uIWTextListModel.h>

namespace kav {

TkavTextListModel::TkavTextListModel(std::vector<String> texts, String image)
    : FTexts(std::move(texts)),
      FCount(static_cast<int64_t>(FTexts.size())),
      FImage(std::move(image)) {}

TkavTextListModel::TkavTextListModel(int64_t count, std::function<String(int64_t)> textAt,
                                     String image)
    : FCount(count), FTextAt(std::move(textAt)), FImage(std::move(image)) {}

int64_t TkavTextListModel::RowCount(TIWTreePath parent) const {
  return parent.empty() ? FCount : 0;
}

std::string_view TkavTextListModel::Key(TIWTreePath row) const {
  if (!FTextAt) return FTexts.at(static_cast<size_t>(row[0]));
  if (row[0] < 0 || row[0] >= FCount)
    throw EListError("List index out of bounds (" + IntToStr(row[0]) + ")");
  std::lock_guard lock(FMadeLock);
  auto made = FMade.find(row[0]);
  if (made == FMade.end()) made = FMade.emplace(row[0], FTextAt(row[0])).first;
  return made->second;
}

std::vector<int64_t> TkavTextListModel::PathAtFlatIndex(int64_t index) const {
  if (index < 0 || index >= FlatCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return {index};
}

}  // namespace kav
