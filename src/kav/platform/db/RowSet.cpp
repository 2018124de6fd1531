#include <kav/platform/db/RowSet.h>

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
      key += 'S' + IntToStr(static_cast<int64_t>(s.size())) + ':' + s;
      break;
    }
    case varArray:
      key += 'A';
      break;
  }
}

void TLocateIndex::Add(String key, int row) {
  NextRow.push_back(-1);
  auto [rows, added] = Rows.try_emplace(std::move(key), TKeyRows{row, row});
  if (added) return;
  NextRow[rows->second.Last] = row;
  rows->second.Last = row;
}

String TLocateIndex::KeyOf(const std::vector<Variant>& values) const {
  String key;
  for (int field : Fields) AppendLocateKeyPart(key, values[field]);
  return key;
}

TRowSet::TRowSet(std::vector<TDataRow> rows) {
  FRows.reserve(rows.size());
  for (TDataRow& row : rows) FRows.push_back(std::make_shared<const TDataRow>(std::move(row)));
}

const TLocateIndex& TRowSet::Index(const std::vector<int>& fields) const {
  std::lock_guard lock(FIndexLock);
  std::unique_ptr<TLocateIndex>& index = FIndexes[fields];
  if (index) return *index;
  auto built = std::make_unique<TLocateIndex>();
  built->Fields = fields;
  built->NextRow.reserve(FRows.size());
  for (size_t row = 0; row < FRows.size(); ++row)
    built->Add(built->KeyOf(FRows[row]->Values), static_cast<int>(row));
  index = std::move(built);
  return *index;
}

void TRowSet::Append(TDataRow row) {
  FRows.push_back(std::make_shared<const TDataRow>(std::move(row)));
  int position = Count() - 1;
  for (auto& [fields, index] : FIndexes) index->Add(index->KeyOf(Row(position).Values), position);
}

void TRowSet::Insert(int position, TDataRow row) {
  FRows.insert(FRows.begin() + position, std::make_shared<const TDataRow>(std::move(row)));
  DropIndexes();
}

void TRowSet::Replace(int position, TDataRow row) {
  FRows[position] = std::make_shared<const TDataRow>(std::move(row));
  DropIndexes();
}

void TRowSet::Erase(int position) {
  FRows.erase(FRows.begin() + position);
  DropIndexes();
}

void TRowSet::AddNullField() {
  for (std::shared_ptr<const TDataRow>& row : FRows) {
    auto wider = std::make_shared<TDataRow>(*row);
    wider->Values.push_back(Null);
    row = std::move(wider);
  }
  DropIndexes();
}

void TRowSet::DropIndexes() {
  FIndexes.clear();
}

}  // namespace kav
