#include <kav/platform/db/RowSet.h>

#include <kav/platform/db/PackedRow.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>

namespace kav {

void AppendLocateKeyPart(String& key, const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
    case varNull:
      key += 'N';
      break;
    case varBoolean:
      key += v.AsBoolean() ? "B1" : "B0";
      break;
    case varInteger:
      key += 'I' + IntToStr(v.AsInteger()) + ';';
      break;
    case varFloat:
      key += 'F' + FloatToStr(v.AsFloat()) + ';';
      break;
    case varDate:
      key += 'D' + FloatToStr(v.AsDateTime().Value) + ';';
      break;
    case varString: {
      String s = v.AsString();
      key += 'S';
      key += IntToStr(static_cast<int64_t>(s.size()));
      key += ':';
      key += s;
      break;
    }
    case varArray:
      key += 'A';
      break;
  }
}

namespace {
uint32_t HashOf(const String& key) {
  return static_cast<uint32_t>(std::hash<String>{}(key));
}

// A key made in a buffer this thread keeps, so that taking in or comparing a row allocates
// nothing once the buffer has grown to the keys' length.
const String& ScratchKey(String& buffer, const TRowSet& rows, int row,
                         const std::vector<int>& fields) {
  buffer.clear();
  rows.AppendKeyOf(buffer, row, fields);
  return buffer;
}
}  // namespace

int TRowNumbers::NumberOf(int position) const {
  if (FErased.empty()) return position;
  // The erased number at index i has i erased and FErased[i] - i live numbers below it.
  size_t below = 0, count = FErased.size();
  while (count > 0) {
    size_t half = count / 2;
    if (FErased[below + half] - static_cast<int32_t>(below + half) <= position) {
      below += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return position + static_cast<int>(below);
}

int TRowNumbers::PositionOf(int number) const {
  if (FErased.empty()) return number;
  return number - static_cast<int>(std::lower_bound(FErased.begin(), FErased.end(), number) -
                                   FErased.begin());
}

void TRowNumbers::Erase(int number) {
  FErased.insert(std::upper_bound(FErased.begin(), FErased.end(), number), number);
}

namespace {
// A row number's place once the erased numbers are dropped.
int32_t Renumbered(const std::vector<int32_t>& erased, int32_t number) {
  if (number < 0) return number;
  return number - static_cast<int32_t>(std::lower_bound(erased.begin(), erased.end(), number) -
                                       erased.begin());
}
}  // namespace

// Per row of a set, by number: the first matching row of a target set. A row found stays
// found while the target only grows (its rows keep their places, and a later row is never the
// first); a row that found nothing must look again after any change. An answer is good while it
// was worked out in the current epoch of its kind, so a change of target costs no pass over the
// rows.
class TRowJoin {
 public:
  bool Empty() const { return FEntries.empty(); }
  void Target(const TRowSet& target) {
    if (target.LayoutStamp() != FTargetLayout) {
      FTargetLayout = target.LayoutStamp();
      FFoundEpoch = NewEpoch();
      FMissEpoch = FFoundEpoch;
    } else if (target.Stamp() != FTarget) {
      FMissEpoch = NewEpoch();
    }
    FTarget = target.Stamp();
  }
  std::optional<int> Find(int number) const {
    if (static_cast<size_t>(number) >= FEntries.size()) return std::nullopt;
    const TEntry& entry = FEntries[static_cast<size_t>(number)];
    if (entry.Epoch != (entry.Row >= 0 ? FFoundEpoch : FMissEpoch)) return std::nullopt;
    return entry.Row;
  }
  void Keep(int number, int row) {
    if (static_cast<size_t>(number) >= FEntries.size())
      FEntries.resize(static_cast<size_t>(number) + 1);
    FEntries[static_cast<size_t>(number)] = TEntry{row, row >= 0 ? FFoundEpoch : FMissEpoch};
  }
  void Forget(int number) {
    if (static_cast<size_t>(number) < FEntries.size())
      FEntries[static_cast<size_t>(number)] = TEntry{};
  }
  void Renumber(const std::vector<int32_t>& erased) {
    size_t kept = 0, next = 0;
    for (size_t number = 0; number < FEntries.size(); ++number) {
      if (next < erased.size() && static_cast<size_t>(erased[next]) == number) {
        ++next;
        continue;
      }
      FEntries[kept++] = FEntries[number];
    }
    FEntries.resize(kept);
  }

 private:
  struct TEntry {
    int32_t Row = -1;
    uint32_t Epoch = 0;  // 0: never worked out
  };
  uint32_t NewEpoch() {
    if (++FLastEpoch == 0) {  // once in four billion changes: forget every answer for real
      FEntries.assign(FEntries.size(), TEntry{});
      FFoundEpoch = FMissEpoch = 0;
      FLastEpoch = 1;
    }
    return FLastEpoch;
  }
  uint64_t FTarget = 0, FTargetLayout = 0;  // stamps start at 1
  uint32_t FFoundEpoch = 0, FMissEpoch = 0, FLastEpoch = 0;
  std::vector<TEntry> FEntries;
};

String TLocateIndex::KeyOf(const std::vector<Variant>& values) const {
  String key;
  for (int field : FFields) AppendLocateKeyPart(key, values[field]);
  return key;
}

size_t TLocateIndex::SlotOf(uint32_t hash, const String& key, const TRowSet& rows) const {
  size_t mask = FSlots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const TSlot& s = FSlots[slot];
    if (s.First == kEmpty) return slot;
    thread_local String stored;
    if (s.First != kFreed && s.Hash == hash &&
        ScratchKey(stored, rows, rows.Numbers().PositionOf(s.First), FFields) == key)
      return slot;
  }
}

int TLocateIndex::First(const String& key, const TRowSet& rows) const {
  if (FSlots.empty()) return -1;
  int first = FSlots[SlotOf(HashOf(key), key, rows)].First;
  return first < 0 ? -1 : rows.Numbers().PositionOf(first);
}

int TLocateIndex::Next(int row, const TRowSet& rows) const {
  int next = FNextRow[static_cast<size_t>(rows.Numbers().NumberOf(row))];
  return next < 0 ? -1 : rows.Numbers().PositionOf(next);
}

// A chain goes up in number, so the erased numbers below each row are counted on from the last.
void TLocateIndex::AppendRowsOf(const String& key, const TRowSet& rows,
                                std::vector<int>& found) const {
  if (FSlots.empty()) return;
  int number = FSlots[SlotOf(HashOf(key), key, rows)].First;
  if (number < 0) return;
  const std::vector<int32_t>& erased = rows.Numbers().Erased();
  auto below = std::lower_bound(erased.begin(), erased.end(), number);
  for (; number >= 0; number = FNextRow[static_cast<size_t>(number)]) {
    while (below != erased.end() && *below < number) ++below;
    found.push_back(number - static_cast<int>(below - erased.begin()));
  }
}

void TLocateIndex::Build(const TRowSet& rows) {
  const std::vector<int32_t>& erased = rows.Numbers().Erased();
  FNextRow.assign(static_cast<size_t>(rows.Count()) + erased.size(), -1);
  thread_local String key;
  auto below = erased.begin();
  for (int row = 0; row < rows.Count(); ++row) {
    while (below != erased.end() && *below - (below - erased.begin()) <= row) ++below;
    Chain(ScratchKey(key, rows, row, FFields), row + static_cast<int>(below - erased.begin()),
          rows);
  }
}

void TLocateIndex::Add(const TRowSet& rows, int row) {
  thread_local String key;
  FNextRow.push_back(-1);
  Chain(ScratchKey(key, rows, row, FFields), static_cast<int>(FNextRow.size()) - 1, rows);
}

void TLocateIndex::Chain(const String& key, int number, const TRowSet& rows) {
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  uint32_t hash = HashOf(key);
  TSlot& slot = FSlots[SlotOf(hash, key, rows)];
  FNextRow[number] = -1;
  if (slot.First == kEmpty) {
    slot = TSlot{hash, number, number};
    ++FUsed;
    return;
  }
  if (number > slot.Last) {
    FNextRow[slot.Last] = number;
    slot.Last = number;
    return;
  }
  if (number < slot.First) {
    FNextRow[number] = slot.First;
    slot.First = number;
    return;
  }
  // Only a replaced row lands inside its chain.
  int before = slot.First;
  while (FNextRow[before] < number) before = FNextRow[before];
  FNextRow[number] = FNextRow[before];
  FNextRow[before] = number;
}

// A freed slot stays counted as used until the table grows, so probing always meets an empty
// slot.
void TLocateIndex::Unchain(TSlot& slot, int number) {
  if (slot.First == number) {
    slot.First = FNextRow[number];
    if (slot.First < 0) slot = TSlot{0, kFreed, kFreed};
    return;
  }
  int before = slot.First;
  while (FNextRow[before] != number) before = FNextRow[before];
  FNextRow[before] = FNextRow[number];
  if (slot.Last == number) slot.Last = before;
}

void TLocateIndex::Unlink(const TRowSet& rows, int row) {
  String key = rows.KeyOf(row, FFields);
  Unchain(FSlots[SlotOf(HashOf(key), key, rows)], rows.Numbers().NumberOf(row));
}

void TLocateIndex::Link(const TRowSet& rows, int row) {
  Chain(rows.KeyOf(row, FFields), rows.Numbers().NumberOf(row), rows);
}

void TLocateIndex::Erase(const TRowSet& rows, int row) {
  Unlink(rows, row);
  FNextRow[static_cast<size_t>(rows.Numbers().NumberOf(row))] = -1;
}

void TLocateIndex::Renumber(const TRowNumbers& numbers) {
  const std::vector<int32_t>& erased = numbers.Erased();
  size_t kept = 0, next = 0;
  for (size_t number = 0; number < FNextRow.size(); ++number) {
    if (next < erased.size() && static_cast<size_t>(erased[next]) == number) {
      ++next;
      continue;
    }
    FNextRow[kept++] = Renumbered(erased, FNextRow[number]);
  }
  FNextRow.resize(kept);
  for (TSlot& slot : FSlots) {
    if (slot.First < 0) continue;
    slot.First = Renumbered(erased, slot.First);
    slot.Last = Renumbered(erased, slot.Last);
  }
}

// Slots move by their kept hash; their keys are known to differ.
void TLocateIndex::Grow() {
  size_t live = 0;
  for (const TSlot& s : FSlots) live += s.First >= 0;
  // Freed slots are dropped; the table doubles only when the live keys need it.
  size_t size =
      (live + 1) * 4 > FSlots.size() ? std::max<size_t>(16, FSlots.size() * 2) : FSlots.size();
  std::vector<TSlot> old(size);
  old.swap(FSlots);
  size_t mask = FSlots.size() - 1;
  FUsed = 0;
  for (const TSlot& s : old) {
    if (s.First < 0) continue;
    ++FUsed;
    size_t slot = s.Hash & mask;
    while (FSlots[slot].First >= 0) slot = (slot + 1) & mask;
    FSlots[slot] = s;
  }
}

namespace {
uint64_t NewStamp() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}
}  // namespace

TRowSet::TRowSet() : FStamp(NewStamp()), FLayoutStamp(FStamp) {}

TRowSet::~TRowSet() = default;

TRowSet::TRowSet(std::vector<TDataRow> rows) : FStamp(NewStamp()), FLayoutStamp(FStamp) {
  FRows.reserve(rows.size());
  for (const TDataRow& row : rows) FRows.push_back(Store(row));
}

// Chunks start small, for a copy that adds one row, and grow to 64 KiB.
TRowSet::TRowRef TRowSet::Store(const TDataRow& row) {
  constexpr size_t kFirstChunk = 256, kLargestChunk = 65536;
  String bytes = PackRow(row);
  if (!FOpenChunk || FOpenChunk->Capacity - FOpenChunk->Used < bytes.size()) {
    size_t capacity = FOpenChunk ? std::min(FOpenChunk->Capacity * 2, kLargestChunk) : kFirstChunk;
    FChunks.push_back(std::make_shared<TChunk>(std::max(capacity, bytes.size())));
    FOpenChunk = FChunks.back().get();
  }
  TRowRef ref{static_cast<uint32_t>(FChunks.size() - 1), static_cast<uint32_t>(FOpenChunk->Used)};
  std::memcpy(FOpenChunk->Bytes.get() + FOpenChunk->Used, bytes.data(), bytes.size());
  FOpenChunk->Used += bytes.size();
  return ref;
}

TDataRow TRowSet::Row(int position) const {
  return UnpackRow(Packed(position));
}

int64_t TRowSet::RowId(int position) const {
  return PackedRowId(Packed(position));
}

Variant TRowSet::Value(int position, int field) const {
  return PackedValue(Packed(position), field);
}

std::vector<Variant> TRowSet::Values(const std::vector<int>& positions, int field) const {
  for (int position : positions) __builtin_prefetch(Packed(position));
  std::vector<Variant> values;
  values.reserve(positions.size());
  for (int position : positions) values.push_back(PackedValue(Packed(position), field));
  return values;
}

String TRowSet::KeyOf(int position, const std::vector<int>& fields) const {
  String key;
  AppendKeyOf(key, position, fields);
  return key;
}

void TRowSet::AppendKeyOf(String& key, int position, const std::vector<int>& fields) const {
  AppendPackedKey(key, Packed(position), fields);
}

TRowSet::TRowSet(const TRowSet& other)
    : FRows(other.FRows),
      FChunks(other.FChunks),
      FStamp(NewStamp()),
      FLayoutStamp(FStamp),
      FNumbers(other.FNumbers) {
  std::lock_guard lock(other.FIndexLock);
  for (const auto& [fields, index] : other.FIndexes)
    FIndexes.emplace(fields, std::make_unique<TLocateIndex>(*index));
  for (const auto& [fields, join] : other.FJoins)
    FJoins.emplace(fields, std::make_unique<TRowJoin>(*join));
}

const TLocateIndex& TRowSet::Index(const std::vector<int>& fields) const {
  std::lock_guard lock(FIndexLock);
  std::unique_ptr<TLocateIndex>& index = FIndexes[fields];
  if (index) return *index;
  auto built = std::make_unique<TLocateIndex>(fields);
  built->Build(*this);
  index = std::move(built);
  return *index;
}

std::vector<int> TRowSet::FirstMatchesIn(const TRowSet& target, const TLocateIndex& targetIndex,
                                         const std::vector<int>& fields,
                                         const std::vector<int>& positions) const {
  std::vector<int> first;
  first.reserve(positions.size());
  String key;
  std::lock_guard lock(FIndexLock);
  std::unique_ptr<TRowJoin>& join = FJoins[{fields, targetIndex.Fields()}];
  if (!join) join = std::make_unique<TRowJoin>();
  join->Target(target);
  // Like an index, the join is made for every row at once; later, only what changed is looked
  // up again, when asked for.
  if (join->Empty())
    for (int position = 0; position < Count(); ++position) {
      key.clear();
      AppendKeyOf(key, position, fields);
      join->Keep(FNumbers.NumberOf(position), targetIndex.First(key, target));
    }
  for (int position : positions) {
    const int number = FNumbers.NumberOf(position);
    if (std::optional<int> known = join->Find(number)) {
      first.push_back(*known);
      continue;
    }
    key.clear();
    AppendKeyOf(key, position, fields);
    const int row = targetIndex.First(key, target);
    join->Keep(number, row);
    first.push_back(row);
  }
  return first;
}

void TRowSet::Changed(bool appended) {
  FStamp = NewStamp();
  if (!appended) FLayoutStamp = FStamp;
}

void TRowSet::Append(TDataRow row) {
  Changed(true);
  FRows.push_back(Store(row));
  int position = Count() - 1;
  for (auto& [fields, index] : FIndexes) index->Add(*this, position);
}

void TRowSet::Insert(int position, TDataRow row) {
  Changed();
  FRows.insert(FRows.begin() + position, Store(row));
  DropIndexes();
}

// Only the indexes whose key the new row changes are relinked.
void TRowSet::Replace(int position, TDataRow row) {
  Changed();
  for (auto& [fields, join] : FJoins) join->Forget(FNumbers.NumberOf(position));
  TRowRef before = FRows[position], after = Store(row);
  std::vector<TLocateIndex*> rekeyed;
  for (auto& [fields, index] : FIndexes) {
    String oldKey = KeyOf(position, fields);
    FRows[position] = after;
    bool same = KeyOf(position, fields) == oldKey;
    FRows[position] = before;
    if (same) continue;
    index->Unlink(*this, position);
    rekeyed.push_back(index.get());
  }
  FRows[position] = after;
  for (TLocateIndex* index : rekeyed) index->Link(*this, position);
}

// The erased rows' numbers are dropped once they are a sixty-fourth of the rows, so an erase
// costs a renumbering of the indexes only that seldom, and finding a row's number stays a short
// search.
void TRowSet::Erase(int position) {
  Changed();
  if (FIndexes.empty() && FJoins.empty()) {
    FNumbers.Clear();
    FRows.erase(FRows.begin() + position);
    return;
  }
  const int number = FNumbers.NumberOf(position);
  for (auto& [fields, index] : FIndexes) index->Erase(*this, position);
  FRows.erase(FRows.begin() + position);
  FNumbers.Erase(number);
  if (FNumbers.Erased().size() <= std::max<size_t>(64, FRows.size() / 64)) return;
  for (auto& [fields, index] : FIndexes) index->Renumber(FNumbers);
  for (auto& [fields, join] : FJoins) join->Renumber(FNumbers.Erased());
  FNumbers.Clear();
}

void TRowSet::AddNullField() {
  Changed();
  for (int position = 0; position < Count(); ++position) {
    TDataRow row = Row(position);
    row.Values.push_back(Null);
    FRows[position] = Store(row);
  }
  DropIndexes();
}

void TRowSet::DropIndexes() {
  FIndexes.clear();
  FJoins.clear();
  FNumbers.Clear();
}

}  // namespace kav
