#include <kav/platform/db/DataSet.h>

#include <algorithm>

namespace kav {

namespace {
const Variant kNull = Null;

String Trimmed(std::string_view s) {
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return String();
  size_t end = s.find_last_not_of(' ');
  return String(s.substr(begin, end - begin + 1));
}

// Each part carries its kind, so "1" the text and 1 the number never meet; strings carry their
// length, so no separator inside them can make two keys collide.
void AppendKeyPart(String& key, const Variant& v) {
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
}  // namespace

const Variant& TRecordChange::OldValue(std::string_view fieldName) const {
  int index = DataSet->FieldByName(fieldName)->Index();
  return OldValues.empty() ? kNull : OldValues.at(index);
}

const Variant& TRecordChange::NewValue(std::string_view fieldName) const {
  int index = DataSet->FieldByName(fieldName)->Index();
  return NewValues.empty() ? kNull : NewValues.at(index);
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() = default;

void TDataSet::BeforeDestruction() {
  std::vector<TDataSetListener*> listeners;
  listeners.swap(FListeners);
  for (TDataSetListener* listener : listeners) listener->DataSetDestroying(this);
  Close();
  TComponent::BeforeDestruction();
}

void TDataSet::DatabaseError(const String& message) const {
  throw EDatabaseError(Name().empty() ? message : Name() + ": " + message);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
}

// Streaming may set Active before the properties it depends on; it is applied once all are.
void TDataSet::SetActive(bool active) {
  if (ComponentState().Has(csLoading)) {
    FStreamedActive = active;
    return;
  }
  if (active)
    Open();
  else
    Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) Open();
}

void TDataSet::Open() {
  if (Active()) return;
  InvalidateFieldDefs();
  EnsureFieldDefs();
  LoadRows();
  FState = dsBrowse;
  FCurrent = FRows.empty() ? -1 : 0;
  FEof = FRows.empty();
}

void TDataSet::Close() {
  if (!Active()) return;
  FState = dsInactive;
  FBuffer = TDataRow();
  ReleaseRows();
  FCurrent = -1;
  FEof = true;
  InvalidateIndexes();
}

void TDataSet::SetRows(std::vector<TDataRow> rows) {
  FRows = std::move(rows);
  FRows.shrink_to_fit();  // rows read one at a time can leave half the buffer unused
  InvalidateIndexes();
  FCurrent = std::min(FCurrent, static_cast<int>(FRows.size()) - 1);
}

std::vector<Variant> TDataSet::ToFieldTypes(std::vector<Variant> values) {
  for (size_t i = 0; i < values.size() && i < FFieldDefs.size(); ++i) {
    try {
      values[i] = ConvertToFieldType(values[i], FFieldDefs[i].DataType, FFieldDefs[i].Name);
    } catch (const EConvertError&) {
      // A value the column's type cannot hold is shown as it is rather than hiding the row.
    }
  }
  return values;
}

void TDataSet::CheckBrowseMode() {
  if (FState == dsEdit || FState == dsInsert) Post();
}

// Keeps the cursor on the same row when it is still there.
void TDataSet::RefreshIfStale() {
  if (FState != dsBrowse || !RowsAreStale()) return;
  bool hadRow = FCurrent >= 0;
  int64_t rowId = hadRow ? FRows[FCurrent].RowId : 0;
  int oldCurrent = FCurrent;
  bool oldEof = FEof;
  LoadRows();
  auto it = std::find_if(FRows.begin(), FRows.end(),
                         [rowId](const TDataRow& r) { return r.RowId == rowId; });
  if (hadRow && it != FRows.end()) {
    FCurrent = static_cast<int>(it - FRows.begin());
    FEof = oldEof;
  } else {
    FCurrent = std::min(std::max(oldCurrent, 0), static_cast<int>(FRows.size()) - 1);
    FEof = FRows.empty();
  }
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  RefreshIfStale();
  FCurrent = FRows.empty() ? -1 : 0;
  FEof = FRows.empty();
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (FEof) return;
  if (FCurrent + 1 < static_cast<int>(FRows.size()))
    ++FCurrent;
  else
    FEof = true;
}

bool TDataSet::Eof() const {
  return !Active() || FEof;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(FRows.size());
}

void TDataSet::EnsureFieldDefs() {
  if (FFieldDefsRead) return;
  ApplyFieldDefs(ReadFieldDefs());
  FFieldDefsRead = true;
}

void TDataSet::ApplyFieldDefs(std::vector<TFieldDef> defs) {
  if (defs == FFieldDefs && FFields.size() == defs.size()) return;
  FFieldDefs = std::move(defs);
  FFields.clear();
  for (size_t i = 0; i < FFieldDefs.size(); ++i)
    FFields.push_back(std::make_unique<TField>(this, static_cast<int>(i), FFieldDefs[i].Name,
                                               FFieldDefs[i].DataType));
}

TField* TDataSet::FindField(std::string_view name) {
  EnsureFieldDefs();
  for (auto& field : FFields)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) {
  TField* field = FindField(name);
  if (!field) DatabaseError("Field '" + String(name) + "' not found");
  return field;
}

int TDataSet::FieldCount() {
  EnsureFieldDefs();
  return static_cast<int>(FFields.size());
}

TField* TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FFields[index].get();
}

void TDataSet::GetFieldNames(TStrings* list) {
  EnsureFieldDefs();
  list->Clear();
  for (auto& field : FFields) list->Add(field->FieldName());
}

const Variant& TDataSet::CurrentValue(int index) const {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return FBuffer.Values[index];
  if (FCurrent < 0) return kNull;
  return FRows[FCurrent].Values[index];
}

void TDataSet::SetCurrentValue(int index, const Variant& value) {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
  const TFieldDef& def = FFieldDefs[index];
  FBuffer.Values[index] = ConvertToFieldType(value, def.DataType, def.Name);
  FAssigned[index] = true;
}

void TDataSet::Append() {
  CheckActive();
  CheckBrowseMode();
  StartNewRow(true);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  StartNewRow(false);
}

void TDataSet::StartNewRow(bool atEnd) {
  FCurrentBeforeInsert = FCurrent;
  FEofBeforeInsert = FEof;
  FInsertAtEnd = atEnd;
  FBuffer = TDataRow{0, std::vector<Variant>(FFieldDefs.size(), Null)};
  FAssigned.assign(FFieldDefs.size(), false);
  FState = dsInsert;
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (FCurrent < 0) DatabaseError("Cannot perform this operation on an empty dataset");
  FBuffer = FRows[FCurrent];
  FAssigned.assign(FFieldDefs.size(), false);
  FState = dsEdit;
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
  FBeforePost(this);
  NotifyPosting();
  if (FState == dsInsert)
    PostInsert();
  else
    PostEdit();
  FAfterPost(this);
}

void TDataSet::PostInsert() {
  TDataRow stored = WriteInsert(FBuffer, FAssigned);
  int position = static_cast<int>(FRows.size());
  if (!FInsertAtEnd && FCurrentBeforeInsert >= 0) position = FCurrentBeforeInsert;
  FRows.insert(FRows.begin() + position, stored);
  if (position == static_cast<int>(FRows.size()) - 1)
    NoteRowAppended();
  else
    InvalidateIndexes();
  FCurrent = position;
  FEof = false;
  FState = dsBrowse;
  FBuffer = TDataRow();
  Notify(TRecordChange{this, rcInsert, {}, std::move(stored.Values)});
}

void TDataSet::PostEdit() {
  TDataRow stored = WriteUpdate(FBuffer, FAssigned);
  std::vector<Variant> old = std::move(FRows[FCurrent].Values);
  FRows[FCurrent] = stored;
  InvalidateIndexes();
  FState = dsBrowse;
  FBuffer = TDataRow();
  Notify(TRecordChange{this, rcEdit, std::move(old), std::move(stored.Values)});
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  if (FState == dsInsert) {
    FCurrent = FCurrentBeforeInsert;
    FEof = FEofBeforeInsert;
  }
  FState = dsBrowse;
  FBuffer = TDataRow();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FCurrent < 0) DatabaseError("Cannot perform this operation on an empty dataset");
  FBeforeDelete(this);
  WriteDelete(FRows[FCurrent]);
  std::vector<Variant> old = std::move(FRows[FCurrent].Values);
  RemoveCurrentRow();
  FState = dsBrowse;
  FBuffer = TDataRow();
  Notify(TRecordChange{this, rcDelete, std::move(old), {}});
  FAfterDelete(this);
}

void TDataSet::RemoveCurrentRow() {
  FRows.erase(FRows.begin() + FCurrent);
  InvalidateIndexes();
  FCurrent = std::min(FCurrent, static_cast<int>(FRows.size()) - 1);
  FEof = FRows.empty();
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  if (values.size() > FFields.size())
    DatabaseError("Too many values: the dataset has " + IntToStr(FieldCount()) + " fields");
  for (size_t i = 0; i < values.size(); ++i) FFields[i]->SetValue(values[i]);
  Post();
}

void TDataSet::AddListener(TDataSetListener* listener) {
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
    FListeners.push_back(listener);
}

void TDataSet::RemoveListener(TDataSetListener* listener) {
  std::erase(FListeners, listener);
}

void TDataSet::RunWriteHook(TRecordChangeKind kind, const TDataRow* stored) {
  if (!FWriteHook) return;
  TRecordChange change{this, kind, {}, {}};
  if (kind != rcInsert) change.OldValues = FRows[FCurrent].Values;
  if (stored) change.NewValues = stored->Values;
  FWriteHook->DataSetWriting(change);
}

void TDataSet::NotifyPosting() {
  if (FListeners.empty()) return;
  TRecordChange change{this, FState == dsInsert ? rcInsert : rcEdit, {}, FBuffer.Values};
  if (FState == dsEdit) change.OldValues = FRows[FCurrent].Values;
  std::vector<TDataSetListener*> listeners = FListeners;
  for (TDataSetListener* listener : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
      listener->DataSetPosting(change);
}

// A listener may add or remove listeners from inside its notice.
void TDataSet::Notify(const TRecordChange& change) {
  std::vector<TDataSetListener*> listeners = FListeners;
  for (TDataSetListener* listener : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
      listener->DataSetChanged(change);
}

std::pair<const TDataSet::TLocateIndex*, std::optional<String>> TDataSet::PrepareLocate(
    std::string_view keyFields, const Variant& keyValues) {
  CheckActive();
  CheckBrowseMode();
  return FindKey(keyFields, keyValues);
}

std::pair<const TDataSet::TLocateIndex*, std::optional<String>> TDataSet::FindKey(
    std::string_view keyFields, const Variant& keyValues) {
  RefreshIfStale();
  const TLocateIndex& index = IndexFor(keyFields);
  std::vector<Variant> values =
      keyValues.IsArray() ? keyValues.Items() : std::vector<Variant>{keyValues};
  if (values.size() != index.Fields.size())
    DatabaseError("Locate: " + IntToStr(static_cast<int64_t>(index.Fields.size())) +
                  " fields but " + IntToStr(static_cast<int64_t>(values.size())) + " values");
  String key;
  for (size_t i = 0; i < values.size(); ++i) {
    const TFieldDef& def = FFieldDefs[index.Fields[i]];
    try {
      AppendKeyPart(key, ConvertToFieldType(values[i], def.DataType, def.Name));
    } catch (const EConvertError&) {
      return {&index, std::nullopt};
    }
  }
  return {&index, std::move(key)};
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues) {
  auto [index, key] = PrepareLocate(keyFields, keyValues);
  if (!key) return false;
  auto found = index->Rows.find(*key);
  if (found == index->Rows.end()) return false;
  FCurrent = found->second.First;
  FEof = false;
  return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultField) {
  CheckActive();
  int result = FieldByName(resultField)->Index();
  auto [index, key] = FindKey(keyFields, keyValues);
  if (!key) return Null;
  auto found = index->Rows.find(*key);
  if (found == index->Rows.end()) return Null;
  return FRows[found->second.First].Values[result];
}

bool TDataSet::LocateNext(std::string_view keyFields, const Variant& keyValues) {
  auto [index, key] = PrepareLocate(keyFields, keyValues);
  if (!key) return false;
  auto found = index->Rows.find(*key);
  if (found == index->Rows.end()) return false;
  int row = found->second.First;
  if (FCurrent >= 0 && EncodedKey(*index, FRows[FCurrent].Values) == *key)
    row = index->NextRow[FCurrent];
  else
    while (row >= 0 && row <= FCurrent) row = index->NextRow[row];
  if (row < 0) return false;
  FCurrent = row;
  FEof = false;
  return true;
}

void TDataSet::TLocateIndex::Add(String key, int row) {
  NextRow.push_back(-1);
  auto [rows, added] = Rows.try_emplace(std::move(key), TKeyRows{row, row});
  if (added) return;
  NextRow[rows->second.Last] = row;
  rows->second.Last = row;
}

TDataSet::TLocateIndex& TDataSet::IndexFor(std::string_view keyFields) {
  auto existing = FLocateIndexes.find(String(keyFields));
  if (existing != FLocateIndexes.end()) return existing->second;
  TLocateIndex index;
  TStringList names;
  names.Split(keyFields, ";");
  for (const String& name : names.Items())
    index.Fields.push_back(FieldByName(Trimmed(name))->Index());
  index.NextRow.reserve(FRows.size());
  for (size_t row = 0; row < FRows.size(); ++row)
    index.Add(EncodedKey(index, FRows[row].Values), static_cast<int>(row));
  return FLocateIndexes.emplace(String(keyFields), std::move(index)).first->second;
}

String TDataSet::EncodedKey(const TLocateIndex& index, const std::vector<Variant>& values) const {
  String key;
  for (int field : index.Fields) AppendKeyPart(key, values[field]);
  return key;
}

// An appended row is the last one, so it cannot take a key from an earlier row.
void TDataSet::NoteRowAppended() {
  int row = static_cast<int>(FRows.size()) - 1;
  for (auto& [keyFields, index] : FLocateIndexes)
    index.Add(EncodedKey(index, FRows[row].Values), row);
}

}  // namespace kav
