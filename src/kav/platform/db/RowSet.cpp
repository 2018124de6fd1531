#include <kav/platform/db/RowSet.h>

#include <kav/platform/db/PackedRow.h>

#include <algorithm>
#include <cstring>
#include <functional>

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
    if (s.First != kFreed && s.Hash == hash && ScratchKey(stored, rows, s.First, FFields) == key)
      return slot;
  }
}

int TLocateIndex::First(const String& key, const TRowSet& rows) const {
  if (FSlots.empty()) return -1;
  return FSlots[SlotOf(HashOf(key), key, rows)].First;
}

void TLocateIndex::Add(const TRowSet& rows, int row) {
  thread_local String key;
  FNextRow.push_back(-1);
  Chain(ScratchKey(key, rows, row, FFields), row, rows);
}

void TLocateIndex::Chain(const String& key, int row, const TRowSet& rows) {
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  uint32_t hash = HashOf(key);
  TSlot& slot = FSlots[SlotOf(hash, key, rows)];
  FNextRow[row] = -1;
  if (slot.First == kEmpty) {
    slot = TSlot{hash, row, row};
    ++FUsed;
    return;
  }
  if (row > slot.Last) {
    FNextRow[slot.Last] = row;
    slot.Last = row;
    return;
  }
  if (row < slot.First) {
    FNextRow[row] = slot.First;
    slot.First = row;
    return;
  }
  // Only a replaced row lands inside its chain.
  int before = slot.First;
  while (FNextRow[before] < row) before = FNextRow[before];
  FNextRow[row] = FNextRow[before];
  FNextRow[before] = row;
}

// A freed slot stays counted as used until the table grows, so probing always meets an empty
// slot.
void TLocateIndex::Unchain(TSlot& slot, int row) {
  if (slot.First == row) {
    slot.First = FNextRow[row];
    if (slot.First < 0) slot = TSlot{0, kFreed, kFreed};
    return;
  }
  int before = slot.First;
  while (FNextRow[before] != row) before = FNextRow[before];
  FNextRow[before] = FNextRow[row];
  if (slot.Last == row) slot.Last = before;
}

void TLocateIndex::Unlink(const TRowSet& rows, int row) {
  String key = rows.KeyOf(row, FFields);
  Unchain(FSlots[SlotOf(HashOf(key), key, rows)], row);
}

void TLocateIndex::Link(const TRowSet& rows, int row) {
  Chain(rows.KeyOf(row, FFields), row, rows);
}

void TLocateIndex::Erase(const TRowSet& rows, int row) {
  Unlink(rows, row);
  FNextRow.erase(FNextRow.begin() + row);
  auto moveUp = [row](int32_t& at) {
    if (at > row) --at;
  };
  for (int32_t& next : FNextRow) moveUp(next);
  for (TSlot& slot : FSlots) {
    if (slot.First < 0) continue;
    moveUp(slot.First);
    moveUp(slot.Last);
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

TRowSet::TRowSet(std::vector<TDataRow> rows) {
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

String TRowSet::KeyOf(int position, const std::vector<int>& fields) const {
  String key;
  AppendKeyOf(key, position, fields);
  return key;
}

void TRowSet::AppendKeyOf(String& key, int position, const std::vector<int>& fields) const {
  AppendPackedKey(key, Packed(position), fields);
}

TRowSet::TRowSet(const TRowSet& other) : FRows(other.FRows), FChunks(other.FChunks) {
  std::lock_guard lock(other.FIndexLock);
  for (const auto& [fields, index] : other.FIndexes)
    FIndexes.emplace(fields, std::make_unique<TLocateIndex>(*index));
}

const TLocateIndex& TRowSet::Index(const std::vector<int>& fields) const {
  std::lock_guard lock(FIndexLock);
  std::unique_ptr<TLocateIndex>& index = FIndexes[fields];
  if (index) return *index;
  auto built = std::make_unique<TLocateIndex>(fields);
  built->Reserve(Count());
  for (int row = 0; row < Count(); ++row) built->Add(*this, row);
  index = std::move(built);
  return *index;
}

void TRowSet::Append(TDataRow row) {
  FRows.push_back(Store(row));
  int position = Count() - 1;
  for (auto& [fields, index] : FIndexes) index->Add(*this, position);
}

void TRowSet::Insert(int position, TDataRow row) {
  FRows.insert(FRows.begin() + position, Store(row));
  DropIndexes();
}

// Only the indexes whose key the new row changes are relinked.
void TRowSet::Replace(int position, TDataRow row) {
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

void TRowSet::Erase(int position) {
  for (auto& [fields, index] : FIndexes) index->Erase(*this, position);
  FRows.erase(FRows.begin() + position);
}

void TRowSet::AddNullField() {
  for (int position = 0; position < Count(); ++position) {
    TDataRow row = Row(position);
    row.Values.push_back(Null);
    FRows[position] = Store(row);
  }
  DropIndexes();
}

void TRowSet::DropIndexes() {
  FIndexes.clear();
}

}  // namespace kav
