#include <kav/runtime/uIWKeyedRowsModel.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <kav/platform/db/Field.h>
#include <kav/platform/db/SharedRows.h>

namespace kav {

namespace {
const String& NoImage() {
  static const String none;
  return none;
}

// Appends `text` to a block of texts and notes where it ends.
uint32_t Append(String& texts, std::vector<uint32_t>& ends, std::string_view text) {
  if (texts.size() + text.size() > std::numeric_limits<uint32_t>::max())
    throw EListError("A tree model holds at most 4 GiB of keys");
  texts += text;
  ends.push_back(static_cast<uint32_t>(texts.size()));
  return static_cast<uint32_t>(ends.size() - 1);
}
}  // namespace

TkavKeyedRowsModel::TkavKeyedRowsModel(const TkavKeyedRows& source)
    : FImage(source.Image), FLinkImage(source.LinkImage), FFoldImages(source.FoldImages) {
  // The link rows grouped by holder, each value kept once.
  std::unordered_map<String, std::vector<uint32_t>> byHolder;
  if (TDataSet* links = source.Links) {
    std::unordered_map<String, uint32_t> numbers;
    TField* holder = links->FieldByName(source.HolderField);
    TField* value = links->FieldByName(source.ValueField);
    for (links->First(); !links->Eof(); links->Next()) {
      const String text = value->AsString();
      auto known = numbers.find(text);
      if (known == numbers.end())
        known = numbers.emplace(text, Append(FValues, FValueEnds, text)).first;
      byHolder[holder->AsString()].push_back(known->second);
    }
  }
  TField* key = source.Table->FieldByName(source.KeyField);
  for (source.Table->First(); !source.Table->Eof(); source.Table->Next()) {
    const String text = key->AsString();
    Append(FKeys, FKeyEnds, text);
    auto children = byHolder.find(text);
    if (children != byHolder.end())
      FChildren.insert(FChildren.end(), children->second.begin(), children->second.end());
    const int64_t childCount =
        children == byHolder.end() ? 0 : static_cast<int64_t>(children->second.size());
    FFirstFlat.push_back(FFirstFlat.back() + 1 + childCount);
  }
  FKeys.shrink_to_fit();
  FKeyEnds.shrink_to_fit();
  FChildren.shrink_to_fit();
  FFirstFlat.shrink_to_fit();
}

std::string_view TkavKeyedRowsModel::Text(const String& texts, const std::vector<uint32_t>& ends,
                                          size_t at) {
  const uint32_t begin = at == 0 ? 0 : ends[at - 1];
  return std::string_view(texts).substr(begin, ends[at] - begin);
}

int64_t TkavKeyedRowsModel::RowCount(TIWTreePath parent) const {
  if (parent.empty()) return static_cast<int64_t>(FKeyEnds.size());
  if (parent.size() > 1) return 0;
  return FlatSize(parent) - 1;
}

std::string_view TkavKeyedRowsModel::Key(TIWTreePath row) const {
  const auto root = static_cast<size_t>(row[0]);
  if (row.size() == 1) return Text(FKeys, FKeyEnds, root);
  const auto child = static_cast<size_t>(FFirstFlat[root] - row[0] + row[1]);
  return Text(FValues, FValueEnds, FChildren[child]);
}

const String& TkavKeyedRowsModel::Image(TIWTreePath row) const {
  return row.size() == 1 ? FImage : FLinkImage;
}

const String& TkavKeyedRowsModel::ImageFolded(TIWTreePath row) const {
  return row.size() == 1 && FFoldImages ? FImage : NoImage();
}

const String& TkavKeyedRowsModel::ImageUnfolded(TIWTreePath row) const {
  return ImageFolded(row);
}

int64_t TkavKeyedRowsModel::FlatSize(TIWTreePath row) const {
  if (row.size() > 1) return 1;
  const auto root = static_cast<size_t>(row[0]);
  return FFirstFlat[root + 1] - FFirstFlat[root];
}

int64_t TkavKeyedRowsModel::FlatIndex(TIWTreePath row) const {
  const int64_t first = FFirstFlat[static_cast<size_t>(row[0])];
  return row.size() == 1 ? first : first + 1 + row[1];
}

std::vector<int64_t> TkavKeyedRowsModel::PathAtFlatIndex(int64_t index) const {
  if (index < 0 || index >= FlatCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  // The last top-level row starting at or before the index.
  const auto after = std::upper_bound(FFirstFlat.begin(), FFirstFlat.end(), index);
  const int64_t root = after - FFirstFlat.begin() - 1;
  const int64_t offset = index - FFirstFlat[static_cast<size_t>(root)];
  if (offset == 0) return {root};
  return {root, offset - 1};
}

namespace {
// A model being built or built, under the key of the rows it was read from. The registry holds
// no model alive: it goes when its last tree lets it go.
struct TModelSlot {
  std::mutex Building;
  std::weak_ptr<const TkavKeyedRowsModel> Model;
};

struct TModelRegistry {
  std::mutex Lock;
  std::unordered_map<String, std::shared_ptr<TModelSlot>> Slots;
};

TModelRegistry& Registry() {
  static TModelRegistry registry;
  return registry;
}

std::shared_ptr<TModelSlot> SlotOf(const String& key) {
  TModelRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  // Slots of models nobody holds any more would pile up with every write.
  std::erase_if(registry.Slots, [](const auto& entry) {
    return entry.second.use_count() == 1 && entry.second->Model.expired();
  });
  std::shared_ptr<TModelSlot>& slot = registry.Slots[key];
  if (!slot) slot = std::make_shared<TModelSlot>();
  return slot;
}

// Empty when a table's rows are its own.
String SharingKey(const TkavKeyedRows& source) {
  if (source.Table->SharedRowsKey().empty()) return {};
  if (source.Links && source.Links->SharedRowsKey().empty()) return {};
  String key;
  for (std::string_view part :
       {std::string_view(source.Table->SharedRowsKey()), std::string_view(source.KeyField),
        std::string_view(source.Image), std::string_view(source.FoldImages ? "1" : "0")})
    AppendSharingKeyPart(key, part);
  if (source.Links)
    for (std::string_view part :
         {std::string_view(source.Links->SharedRowsKey()), std::string_view(source.HolderField),
          std::string_view(source.ValueField), std::string_view(source.LinkImage)})
      AppendSharingKeyPart(key, part);
  return key;
}
}  // namespace

std::shared_ptr<const TkavKeyedRowsModel> SharedKeyedRowsModel(const TkavKeyedRows& source) {
  // Reading from the start brings the rows up to date, and with them their sharing keys.
  source.Table->First();
  if (source.Links) source.Links->First();
  const String key = SharingKey(source);
  if (key.empty()) return std::make_shared<TkavKeyedRowsModel>(source);
  std::shared_ptr<TModelSlot> slot = SlotOf(key);
  std::lock_guard building(slot->Building);
  if (std::shared_ptr<const TkavKeyedRowsModel> built = slot->Model.lock()) return built;
  auto model = std::make_shared<const TkavKeyedRowsModel>(source);
  // Rows read again while it was built (another program wrote) are not the key's.
  if (SharingKey(source) == key) slot->Model = model;
  return model;
}

}  // namespace kav
