// TRowSet: a dataset's rows and the locate indexes built over them. Once shared (see
// SharedRows.h) a row set is never changed again, so sessions on several threads may read it
// at once; only the indexes are built lazily, under the set's own lock. Rows are held one by one
// and never changed either, so a set copied for a write shares every row it does not replace.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <kav/platform/rtl/Variants.h>

namespace kav {

struct TDataRow {
  int64_t RowId = 0;
  std::vector<Variant> Values;  // in field order, each in its field's type (or Null)
};

// Rows grouped by the values of some of their fields, for Locate.
struct TLocateIndex {
  struct TKeyRows {
    int First = -1;
    int Last = -1;
  };
  std::vector<int> Fields;
  std::unordered_map<String, TKeyRows> Rows;  // encoded key -> first and last row holding it
  std::vector<int> NextRow;                   // per row: the next one with its key, or -1

  void Add(String key, int row);
  String KeyOf(const std::vector<Variant>& values) const;
};

// One value's part of a locate key. Each part carries its kind, so "1" the text and 1 the
// number never meet; strings carry their length, so no separator inside them can make two keys
// collide.
void AppendLocateKeyPart(String& key, const Variant& value);

class TRowSet {
 public:
  TRowSet() = default;
  explicit TRowSet(std::vector<TDataRow> rows);
  // The rows only: indexes are built again on demand.
  TRowSet(const TRowSet& other) : FRows(other.FRows) {}
  TRowSet& operator=(const TRowSet&) = delete;

  const TDataRow& Row(int position) const { return *FRows[position]; }
  int Count() const { return static_cast<int>(FRows.size()); }

  // The index over `fields` (field positions), built on first use. The reference stays valid
  // until the rows change.
  const TLocateIndex& Index(const std::vector<int>& fields) const;

  // Changes; only while no other dataset can see this set.
  void Append(TDataRow row);  // keeps the built indexes, as the new row is the last
  void Insert(int position, TDataRow row);
  void Replace(int position, TDataRow row);
  void Erase(int position);
  void AddNullField();

 private:
  void DropIndexes();

  std::vector<std::shared_ptr<const TDataRow>> FRows;
  mutable std::mutex FIndexLock;
  mutable std::map<std::vector<int>, std::unique_ptr<TLocateIndex>> FIndexes;
};

}  // namespace kav
