// TRowSet: a dataset's rows and the locate indexes built over them. Once shared (see
// SharedRows.h) a row set is never changed again, so sessions on several threads may read it
// at once; only the indexes are built lazily, under the set's own lock. Rows are packed
// (PackedRow.h) into chunks of bytes that are never changed either: a set copied for a write
// shares the chunks, and the rows it adds or replaces go into chunks of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <kav/platform/rtl/Variants.h>

namespace kav {

struct TDataRow {
  int64_t RowId = 0;
  std::vector<Variant> Values;  // in field order, each in its field's type (or Null)
};

class TRowSet;
class TRowJoin;

// The numbers the indexes know rows by. A row keeps its number while rows before it are
// erased, so an erase rewrites no other row's entry; the numbers of erased rows are kept,
// in order, until the indexes are renumbered all at once. With none kept, a row's number is its
// position.
class TRowNumbers {
 public:
  int NumberOf(int position) const;
  int PositionOf(int number) const;
  const std::vector<int32_t>& Erased() const { return FErased; }
  void Erase(int number);
  void Clear() { FErased.clear(); }

 private:
  std::vector<int32_t> FErased;  // ascending
};

// Rows grouped by the values of some of their fields, for Locate: a hash table of each key's
// first and last row, and per row the next one with its key. Keys are not stored (a slot's key
// is its first row's), so the index costs a few integers per row. A row that follows every row
// of its key (any row appended, so every row of a build) joins at its key's tail in one step.
// Rows are given and returned as positions; inside, they are held by number (TRowNumbers).
class TLocateIndex {
 public:
  explicit TLocateIndex(std::vector<int> fields) : FFields(std::move(fields)) {}

  const std::vector<int>& Fields() const { return FFields; }
  // The encoded key of a row's values, or of values in the fields' order and types.
  String KeyOf(const std::vector<Variant>& values) const;
  // The first of `rows` holding `key`, or -1.
  int First(const String& key, const TRowSet& rows) const;
  // The next row with the same key, or -1.
  int Next(int row, const TRowSet& rows) const;
  // Every row holding `key`, in order, added to `found`.
  void AppendRowsOf(const String& key, const TRowSet& rows, std::vector<int>& found) const;
  // Takes in every row of `rows`.
  void Build(const TRowSet& rows);
  // Takes in the row at `row`, which must be the last.
  void Add(const TRowSet& rows, int row);
  // Before the row at `row` leaves `rows`: takes it out; no other row's entry changes.
  void Erase(const TRowSet& rows, int row);
  // A row replaced by one of another key: Unlink before, with the old row in `rows`; Link
  // after, with the new one.
  void Unlink(const TRowSet& rows, int row);
  void Link(const TRowSet& rows, int row);
  // The numbers of the erased rows in `numbers` are dropped, and later rows move down.
  void Renumber(const TRowNumbers& numbers);

 private:
  static constexpr int32_t kEmpty = -1, kFreed = -2;
  struct TSlot {
    uint32_t Hash = 0;
    int32_t First = kEmpty;  // kFreed: a key whose last row went; probing passes over it
    int32_t Last = kEmpty;
  };
  // The slot holding `key`, or the empty one where it would go.
  size_t SlotOf(uint32_t hash, const String& key, const TRowSet& rows) const;
  void Grow();
  // Takes row number `number` out of the chain of its slot, freeing the slot when it was the
  // only row.
  void Unchain(TSlot& slot, int number);
  // Puts row number `number` into its key's chain, in order.
  void Chain(const String& key, int number, const TRowSet& rows);

  std::vector<int> FFields;
  std::vector<TSlot> FSlots;  // a power of two long, at most half used
  size_t FUsed = 0;
  std::vector<int32_t> FNextRow;  // by number; an erased row's entry is left unused
};

// One value's part of a locate key. Each part carries its kind, so "1" the text and 1 the
// number never meet; strings carry their length, so no separator inside them can make two keys
// collide.
void AppendLocateKeyPart(String& key, const Variant& value);

class TRowSet {
 public:
  TRowSet();
  explicit TRowSet(std::vector<TDataRow> rows);
  // Shares the rows; copies the indexes built so far (a few integers per row), so a row
  // appended to the copy costs no rebuild.
  TRowSet(const TRowSet& other);
  TRowSet& operator=(const TRowSet&) = delete;
  ~TRowSet();

  int Count() const { return static_cast<int>(FRows.size()); }
  TDataRow Row(int position) const;
  int64_t RowId(int position) const;
  Variant Value(int position, int field) const;
  // Value for each of `positions`, the rows fetched from memory together rather than one after
  // another: rows scattered over a large set cost a wait each otherwise.
  std::vector<Variant> Values(const std::vector<int>& positions, int field) const;
  // The locate key of the row's values at `fields`, as TLocateIndex::KeyOf makes it.
  String KeyOf(int position, const std::vector<int>& fields) const;
  void AppendKeyOf(String& key, int position, const std::vector<int>& fields) const;

  // The index over `fields` (field positions), built on first use. The reference stays valid
  // until the rows change.
  const TLocateIndex& Index(const std::vector<int>& fields) const;
  // Moves on with every change of the rows, and no two sets ever share one: what was worked out
  // from a set's rows holds while its stamp stays.
  uint64_t Stamp() const { return FStamp; }
  // Moves on with every change but an append, and no two sets share one: the rows it saw keep
  // their places, each still the first of its key, while it stays.
  uint64_t LayoutStamp() const { return FLayoutStamp; }
  const TRowNumbers& Numbers() const { return FNumbers; }
  // For each of `positions` (rows here), the first row of `target` whose key in `targetIndex`
  // is this row's key at `fields`, or -1. Every row's answer is worked out at the first call and
  // kept with these rows; what a change made stale (a new or replaced row here, a row of the
  // target that moved, a miss after the target grew) is worked out again when next asked.
  std::vector<int> FirstMatchesIn(const TRowSet& target, const TLocateIndex& targetIndex,
                                  const std::vector<int>& fields,
                                  const std::vector<int>& positions) const;

  // Changes; only while no other dataset can see this set.
  void Append(TDataRow row);  // keeps the built indexes, as the new row is the last
  void Insert(int position, TDataRow row);
  void Replace(int position, TDataRow row);
  // Keeps the built indexes; no other row's entry in them changes.
  void Erase(int position);
  void AddNullField();

 private:
  void DropIndexes();
  void Changed(bool appended = false);

  // Bytes that only grow: what a row points to stays as it is while later rows are added.
  struct TChunk {
    explicit TChunk(size_t capacity) : Bytes(new unsigned char[capacity]), Capacity(capacity) {}
    std::unique_ptr<unsigned char[]> Bytes;
    size_t Capacity;
    size_t Used = 0;
  };
  struct TRowRef {
    uint32_t Chunk;
    uint32_t Offset;
  };
  const unsigned char* Packed(int position) const {
    return FChunks[FRows[position].Chunk]->Bytes.get() + FRows[position].Offset;
  }
  TRowRef Store(const TDataRow& row);

  std::vector<TRowRef> FRows;
  std::vector<std::shared_ptr<TChunk>> FChunks;
  TChunk* FOpenChunk = nullptr;  // this set's own, where it stores rows; never a copied one
  uint64_t FStamp, FLayoutStamp;
  TRowNumbers FNumbers;
  mutable std::mutex FIndexLock;
  mutable std::map<std::vector<int>, std::unique_ptr<TLocateIndex>> FIndexes;
  // By (these rows' fields, the target's index fields); read and written under FIndexLock only.
  mutable std::map<std::pair<std::vector<int>, std::vector<int>>, std::unique_ptr<TRowJoin>> FJoins;
};

}  // namespace kav
