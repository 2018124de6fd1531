#include <kav/runtime/uIWKeyedRowsModel.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <kav/platform/db/Field.h>
#include <kav/platform/db/SharedRows.h>
#include <kav/runtime/uIWTableJoins.h>
#include <kav/runtime/uIWTreeFind.h>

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

TkavKeyedRowsModel::TkavKeyedRowsModel(const TkavKeyedRows& source, String sharingKey)
    : FImage(source.Image),
      FLinkImage(source.LinkImage),
      FFoldImages(source.FoldImages),
      FSharingKey(std::move(sharingKey)) {
  FLevelOrder = source.Members != nullptr;
  if (!FSharingKey.empty()) {
    FRowsKeys.push_back(source.Table->SharedRowsKey());
    if (source.Links) FRowsKeys.push_back(source.Links->SharedRowsKey());
    if (source.Members)
      FRowsKeys.insert(FRowsKeys.end(), source.Members->RowsKeys().begin(),
                       source.Members->RowsKeys().end());
  }
  TField* key = source.Table->FieldByName(source.KeyField);
  TField* other =
      source.FindTextField.empty() ? nullptr : source.Table->FieldByName(source.FindTextField);
  for (source.Table->First(); !source.Table->Eof(); source.Table->Next()) {
    const String text = key->AsString();
    Append(FKeys, FKeyEnds, text);
    Append(FFindTexts, FFindEnds, LowerCased(other ? text + "\n" + other->AsString() : text));
  }
  std::vector<std::vector<uint32_t>> children;
  if (source.Members)
    children = MemberChildren(source);
  else if (source.Links)
    children = LinkChildren(source);
  children.resize(FKeyEnds.size());
  for (const std::vector<uint32_t>& list : children) {
    FChildren.insert(FChildren.end(), list.begin(), list.end());
    FFirstFlat.push_back(FFirstFlat.back() + 1 + static_cast<int64_t>(list.size()));
  }
  FKeys.shrink_to_fit();
  FKeyEnds.shrink_to_fit();
  FFindTexts.shrink_to_fit();
  FFindEnds.shrink_to_fit();
  FValues.shrink_to_fit();
  FValueEnds.shrink_to_fit();
  FChildren.shrink_to_fit();
  FFirstFlat.shrink_to_fit();
}

// The link rows found by their holder among the top-level rows' keys (a key listed twice gets
// them twice), each value kept once, in the link table's order.
std::vector<std::vector<uint32_t>> TkavKeyedRowsModel::LinkChildren(const TkavKeyedRows& source) {
  const int rootCount = static_cast<int>(FKeyEnds.size());
  const TkavKeyPositions roots = KeyPositions(
      rootCount, [this](int at) { return Text(FKeys, FKeyEnds, static_cast<size_t>(at)); });
  std::unordered_map<String, uint32_t> numbers;
  std::vector<std::vector<uint32_t>> children(FKeyEnds.size());
  TField* holder = source.Links->FieldByName(source.HolderField);
  TField* value = source.Links->FieldByName(source.ValueField);
  for (source.Links->First(); !source.Links->Eof(); source.Links->Next()) {
    const String text = value->AsString();
    auto known = numbers.find(text);
    if (known == numbers.end())
      known = numbers.emplace(text, Append(FValues, FValueEnds, text)).first;
    auto [first, last] = roots.equal_range(holder->AsString());
    for (auto root = first; root != last; ++root)
      children[static_cast<size_t>(root->second)].push_back(known->second);
  }
  return children;
}

std::vector<std::vector<uint32_t>> TkavKeyedRowsModel::MemberChildren(const TkavKeyedRows& source) {
  const TkavKeyedRowsModel& members = *source.Members;
  const int memberCount = static_cast<int>(members.FKeyEnds.size());
  const int rootCount = static_cast<int>(FKeyEnds.size());
  const std::vector<std::vector<int>> positions = MemberPositions(
      source.Links, source.HolderField, source.ValueField,
      KeyPositions(rootCount,
                   [this](int at) { return Text(FKeys, FKeyEnds, static_cast<size_t>(at)); }),
      rootCount, KeyPositions(memberCount, [&members](int at) {
        return Text(members.FKeys, members.FKeyEnds, static_cast<size_t>(at));
      }));
  // Each member that belongs anywhere is kept once, by its position.
  std::unordered_map<int, uint32_t> numbers;
  std::vector<std::vector<uint32_t>> children(positions.size());
  for (size_t root = 0; root < positions.size(); ++root)
    for (int member : positions[root]) {
      auto known = numbers.find(member);
      if (known == numbers.end()) {
        known =
            numbers
                .emplace(member,
                         Append(FValues, FValueEnds,
                                Text(members.FKeys, members.FKeyEnds, static_cast<size_t>(member))))
                .first;
        FMemberRows.push_back(member);
      }
      children[root].push_back(known->second);
    }
  return children;
}

std::string_view TkavKeyedRowsModel::Text(const String& texts, const std::vector<uint32_t>& ends,
                                          size_t at) {
  const uint32_t begin = at == 0 ? 0 : ends[at - 1];
  return std::string_view(texts).substr(begin, ends[at] - begin);
}

std::shared_ptr<const TkavKeyedRowsModel> TkavKeyedRowsModel::WithoutChild(
    std::string_view rootKey, std::string_view childKey) const {
  return std::shared_ptr<const TkavKeyedRowsModel>(new TkavKeyedRowsModel(
      *this, rootKey, [&](TkavKeyedRowsModel& copy, std::vector<uint32_t>& children) {
        std::erase_if(children, [&](uint32_t value) {
          return Text(copy.FValues, copy.FValueEnds, value) == childKey;
        });
      }));
}

std::shared_ptr<const TkavKeyedRowsModel> TkavKeyedRowsModel::WithMember(
    std::string_view rootKey, const TkavKeyedRowsModel& members, std::string_view memberKey) const {
  std::vector<int> rows;  // the members' rows keyed so, ascending
  for (size_t row = 0; row < members.FKeyEnds.size(); ++row)
    if (Text(members.FKeys, members.FKeyEnds, row) == memberKey)
      rows.push_back(static_cast<int>(row));
  return std::shared_ptr<const TkavKeyedRowsModel>(new TkavKeyedRowsModel(
      *this, rootKey, [&](TkavKeyedRowsModel& copy, std::vector<uint32_t>& children) {
        for (int row : rows) {
          auto after = std::lower_bound(
              children.begin(), children.end(), row,
              [&](uint32_t value, int at) { return copy.FMemberRows[value] < at; });
          if (after != children.end() && copy.FMemberRows[*after] == row) continue;
          auto known = std::find(copy.FMemberRows.begin(), copy.FMemberRows.end(), row);
          if (known == copy.FMemberRows.end()) {
            Append(copy.FValues, copy.FValueEnds, memberKey);
            copy.FMemberRows.push_back(row);
            known = copy.FMemberRows.end() - 1;
          }
          children.insert(after, static_cast<uint32_t>(known - copy.FMemberRows.begin()));
        }
      }));
}

TkavKeyedRowsModel::TkavKeyedRowsModel(const TkavKeyedRowsModel& from, std::string_view rootKey,
                                       const TChildrenEdit& edit)
    : FKeys(from.FKeys),
      FKeyEnds(from.FKeyEnds),
      FFindTexts(from.FFindTexts),
      FFindEnds(from.FFindEnds),
      FValues(from.FValues),
      FValueEnds(from.FValueEnds),
      FMemberRows(from.FMemberRows),
      FLevelOrder(from.FLevelOrder),
      FImage(from.FImage),
      FLinkImage(from.FLinkImage),
      FFoldImages(from.FFoldImages) {
  FChildren.reserve(from.FChildren.size());
  FFirstFlat.reserve(from.FFirstFlat.size());
  std::vector<uint32_t> children;
  for (size_t root = 0; root < FKeyEnds.size(); ++root) {
    children.assign(from.FChildren.begin() + static_cast<ptrdiff_t>(from.FirstChild(root)),
                    from.FChildren.begin() + static_cast<ptrdiff_t>(from.FirstChild(root + 1)));
    if (Text(FKeys, FKeyEnds, root) == rootKey) edit(*this, children);
    FChildren.insert(FChildren.end(), children.begin(), children.end());
    FFirstFlat.push_back(FFirstFlat.back() + 1 + static_cast<int64_t>(children.size()));
  }
}

TkavKeyedRowsModel::TkavKeyedRowsModel(const TkavKeyedRowsModel& from, TWithoutRoots)
    : FValues(from.FValues),
      FValueEnds(from.FValueEnds),
      FMemberRows(from.FMemberRows),
      FLevelOrder(from.FLevelOrder),
      FImage(from.FImage),
      FLinkImage(from.FLinkImage),
      FFoldImages(from.FFoldImages) {
  FKeys.reserve(from.FKeys.size() + 64);
  FKeyEnds.reserve(from.FKeyEnds.size() + 1);
  FFindTexts.reserve(from.FFindTexts.size() + 128);
  FFindEnds.reserve(from.FFindEnds.size() + 1);
  FChildren.reserve(from.FChildren.size() + 8);
  FFirstFlat.reserve(from.FFirstFlat.size() + 1);
}

void TkavKeyedRowsModel::AddRoot(std::string_view key, std::string_view findText,
                                 const uint32_t* children, size_t count) {
  Append(FKeys, FKeyEnds, key);
  Append(FFindTexts, FFindEnds, findText);
  FChildren.insert(FChildren.end(), children, children + count);
  FFirstFlat.push_back(FFirstFlat.back() + 1 + static_cast<int64_t>(count));
}

void TkavKeyedRowsModel::CopyRoots(const TkavKeyedRowsModel& from, size_t first, size_t last) {
  if (first >= last) return;
  auto copyTexts = [first, last](String& texts, std::vector<uint32_t>& ends,
                                 const String& fromTexts, const std::vector<uint32_t>& fromEnds) {
    const uint32_t begin = first == 0 ? 0 : fromEnds[first - 1];
    const uint32_t length = fromEnds[last - 1] - begin;
    if (texts.size() + length > std::numeric_limits<uint32_t>::max())
      throw EListError("A tree model holds at most 4 GiB of keys");
    const auto shift = static_cast<uint32_t>(texts.size()) - begin;  // modulo 2^32, as wanted
    texts.append(fromTexts, begin, length);
    for (size_t row = first; row < last; ++row) ends.push_back(fromEnds[row] + shift);
  };
  copyTexts(FKeys, FKeyEnds, from.FKeys, from.FKeyEnds);
  copyTexts(FFindTexts, FFindEnds, from.FFindTexts, from.FFindEnds);
  FChildren.insert(FChildren.end(),
                   from.FChildren.begin() + static_cast<ptrdiff_t>(from.FirstChild(first)),
                   from.FChildren.begin() + static_cast<ptrdiff_t>(from.FirstChild(last)));
  const int64_t shift = FFirstFlat.back() - from.FFirstFlat[first];
  for (size_t row = first + 1; row <= last; ++row)
    FFirstFlat.push_back(from.FFirstFlat[row] + shift);
}

std::shared_ptr<const TkavKeyedRowsModel> TkavKeyedRowsModel::WithRootChanged(
    const TkavRootChange& change, const TkavKeyedRowsModel* members) const {
  if (FLevelOrder != (members != nullptr))
    throw EListError("A members' model changes over its members' model alone");
  std::shared_ptr<TkavKeyedRowsModel> copy(new TkavKeyedRowsModel(*this, TWithoutRoots{}));
  std::vector<uint32_t> added;
  for (const String& child : change.Children)
    added.push_back(Append(copy->FValues, copy->FValueEnds, child));
  for (int64_t row : change.MemberRows) {
    const auto known = std::find(copy->FMemberRows.begin(), copy->FMemberRows.end(), row);
    if (known != copy->FMemberRows.end()) {
      added.push_back(static_cast<uint32_t>(known - copy->FMemberRows.begin()));
      continue;
    }
    added.push_back(
        Append(copy->FValues, copy->FValueEnds, members->Key(std::vector<int64_t>{row})));
    copy->FMemberRows.push_back(static_cast<int>(row));
  }
  const String findText =
      LowerCased(change.OtherText ? change.Key + "\n" + *change.OtherText : change.Key);
  // The rows left after the removal, copied a block at a time around the one inserted.
  const size_t left = FKeyEnds.size() - (change.Removed >= 0 ? 1 : 0);
  if (change.Inserted > static_cast<int64_t>(left))
    throw EListError("List index out of bounds (" + IntToStr(change.Inserted) + ")");
  auto copyLeft = [&](size_t first, size_t last) {
    if (change.Removed < 0) return copy->CopyRoots(*this, first, last);
    const auto removed = static_cast<size_t>(change.Removed);
    copy->CopyRoots(*this, std::min(first, removed), std::min(last, removed));
    copy->CopyRoots(*this, std::max(first, removed) + 1, std::max(last, removed) + 1);
  };
  const size_t at = change.Inserted >= 0 ? static_cast<size_t>(change.Inserted) : left;
  copyLeft(0, at);
  if (change.Inserted >= 0) copy->AddRoot(change.Key, findText, added.data(), added.size());
  copyLeft(at, left);
  return copy;
}

std::shared_ptr<const TkavKeyedRowsModel> TkavKeyedRowsModel::WithMemberRowChanged(
    int64_t removed, int64_t inserted, std::string_view memberKey,
    const std::vector<String>& holders) const {
  if (!FLevelOrder) throw EListError("Only a members' model has members' rows");
  std::shared_ptr<TkavKeyedRowsModel> copy(new TkavKeyedRowsModel(*this, TWithoutRoots{}));
  // The members after the write keep their order: each row number moves past the gap and the
  // new row. A member gone is no row at all.
  for (int& row : copy->FMemberRows) {
    if (row < 0) continue;
    if (row == removed) {
      row = -1;
      continue;
    }
    if (removed >= 0 && row > removed) --row;
    if (inserted >= 0 && row >= inserted) ++row;
  }
  uint32_t added = 0;
  if (inserted >= 0) {
    added = Append(copy->FValues, copy->FValueEnds, memberKey);
    copy->FMemberRows.push_back(static_cast<int>(inserted));
  }
  std::vector<uint32_t> children;
  for (size_t root = 0; root < FKeyEnds.size(); ++root) {
    const std::string_view key = Text(FKeys, FKeyEnds, root);
    children.assign(FChildren.begin() + static_cast<ptrdiff_t>(FirstChild(root)),
                    FChildren.begin() + static_cast<ptrdiff_t>(FirstChild(root + 1)));
    if (removed >= 0)
      std::erase_if(children, [&](uint32_t value) { return copy->FMemberRows[value] < 0; });
    if (inserted >= 0 && std::find(holders.begin(), holders.end(), key) != holders.end())
      children.insert(std::lower_bound(children.begin(), children.end(), inserted,
                                       [&](uint32_t value, int64_t row) {
                                         return copy->FMemberRows[value] < row;
                                       }),
                      added);
    copy->AddRoot(key, Text(FFindTexts, FFindEnds, root), children.data(), children.size());
  }
  return copy;
}

std::vector<int64_t> TkavKeyedRowsModel::RootsWithKey(std::string_view key) const {
  std::vector<int64_t> rows;
  for (size_t root = 0; root < FKeyEnds.size(); ++root)
    if (Text(FKeys, FKeyEnds, root) == key) rows.push_back(static_cast<int64_t>(root));
  return rows;
}

std::string_view TkavKeyedRowsModel::FindText(int64_t root) const {
  return Text(FFindTexts, FFindEnds, static_cast<size_t>(root));
}

int64_t TkavKeyedRowsModel::RowCount(TIWTreePath parent) const {
  if (parent.empty()) return static_cast<int64_t>(FKeyEnds.size());
  if (parent.size() > 1) return 0;
  return FlatSize(parent) - 1;
}

std::string_view TkavKeyedRowsModel::Key(TIWTreePath row) const {
  const auto root = static_cast<size_t>(row[0]);
  if (row.size() == 1) return Text(FKeys, FKeyEnds, root);
  return Text(FValues, FValueEnds, FChildren[FirstChild(root) + static_cast<size_t>(row[1])]);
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
  const auto root = static_cast<size_t>(row[0]);
  if (FLevelOrder)
    return row.size() == 1 ? row[0]
                           : static_cast<int64_t>(FKeyEnds.size() + FirstChild(root)) + row[1];
  const int64_t first = FFirstFlat[root];
  return row.size() == 1 ? first : first + 1 + row[1];
}

std::vector<int64_t> TkavKeyedRowsModel::PathAtFlatIndex(int64_t index) const {
  if (index < 0 || index >= FlatCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  const auto roots = static_cast<int64_t>(FKeyEnds.size());
  if (FLevelOrder) {
    if (index < roots) return {index};
    // The last top-level row whose children start at or before the index.
    const auto child = static_cast<size_t>(index - roots);
    int64_t before = 0, after = roots;
    while (before < after) {
      const int64_t middle = (before + after) / 2;
      if (FirstChild(static_cast<size_t>(middle)) <= child)
        before = middle + 1;
      else
        after = middle;
    }
    // Rows without children share their start with the next: the last of them has them.
    const int64_t root = before - 1;
    return {root, static_cast<int64_t>(child - FirstChild(static_cast<size_t>(root)))};
  }
  // The last top-level row starting at or before the index.
  const auto after = std::upper_bound(FFirstFlat.begin(), FFirstFlat.end(), index);
  const int64_t root = after - FFirstFlat.begin() - 1;
  const int64_t offset = index - FFirstFlat[static_cast<size_t>(root)];
  if (offset == 0) return {root};
  return {root, offset - 1};
}

namespace {
// A model being built or built, under the key of the rows it was read from. It is kept while
// those rows are the process's (some table holds them), so a page opened again finds it; it
// goes with them, or when a write gave them a newer version and the last tree let it go.
struct TModelSlot {
  std::mutex Building;
  std::shared_ptr<const TkavKeyedRowsModel> Model;
};

struct TModelRegistry {
  std::mutex Lock;
  std::unordered_map<String, std::shared_ptr<TModelSlot>> Slots;
};

TModelRegistry& Registry() {
  static TModelRegistry registry;
  return registry;
}

bool RowsGone(const TkavKeyedRowsModel& model) {
  for (const String& key : model.RowsKeys())
    if (!FindSharedRows(key)) return true;
  return false;
}

std::shared_ptr<TModelSlot> SlotOf(const String& key) {
  TModelRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  // Only the registry holds such a slot, so nobody builds in it meanwhile.
  std::erase_if(registry.Slots, [](const auto& entry) {
    const std::shared_ptr<TModelSlot>& slot = entry.second;
    return slot.use_count() == 1 && (!slot->Model || RowsGone(*slot->Model));
  });
  std::shared_ptr<TModelSlot>& slot = registry.Slots[key];
  if (!slot) slot = std::make_shared<TModelSlot>();
  return slot;
}

// Empty when a table's rows are its own.
String SharingKey(const TkavKeyedRows& source) {
  if (source.Table->SharedRowsKey().empty()) return {};
  if (source.Links && source.Links->SharedRowsKey().empty()) return {};
  if (source.Members && source.Members->SharingKey().empty()) return {};
  String key;
  for (std::string_view part :
       {std::string_view(source.Table->SharedRowsKey()), std::string_view(source.KeyField),
        std::string_view(source.FindTextField), std::string_view(source.Image),
        std::string_view(source.FoldImages ? "1" : "0")})
    AppendSharingKeyPart(key, part);
  if (source.Links)
    for (std::string_view part :
         {std::string_view(source.Links->SharedRowsKey()), std::string_view(source.HolderField),
          std::string_view(source.ValueField), std::string_view(source.LinkImage)})
      AppendSharingKeyPart(key, part);
  if (source.Members) AppendSharingKeyPart(key, "members of " + source.Members->SharingKey());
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
  if (slot->Model) return slot->Model;
  auto model = std::make_shared<const TkavKeyedRowsModel>(source, key);
  // Rows read again while it was built (another program wrote) are not the key's.
  if (SharingKey(source) == key) slot->Model = model;
  return model;
}

}  // namespace kav
