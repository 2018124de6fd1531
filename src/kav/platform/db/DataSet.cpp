#include <kav/platform/db/DataSet.h>

#include <algorithm>

#include <kav/platform/db/SharedRows.h>

namespace kav {

namespace {
const Variant kNull = Null;

String Trimmed(std::string_view s) {
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return String();
  size_t end = s.find_last_not_of(' ');
  return String(s.substr(begin, end - begin + 1));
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
  ++FReadCount;
  FState = dsBrowse;
  FCurrent = FRowSet->Count() == 0 ? -1 : 0;
  FEof = FRowSet->Count() == 0;
}

void TDataSet::Close() {
  if (!Active()) return;
  FState = dsInactive;
  FBuffer = TDataRow();
  ReleaseRows();
  FCurrent = -1;
  FEof = true;
  FLocateFields.clear();
}

void TDataSet::SetRows(std::vector<TDataRow> rows) {
  ++FRowsVersion;
  FRowSet = std::make_shared<TRowSet>(std::move(rows));
  FSharedKey.clear();
  FRowsInLoadOrder = true;
  FCurrent = std::min(FCurrent, FRowSet->Count() - 1);
}

bool TDataSet::UseSharedRows(const String& key) {
  std::shared_ptr<const TRowSet> shared = FindSharedRows(key);
  if (!shared) return false;
  ++FRowsVersion;
  FRowSet = std::move(shared);
  FSharedKey = key;
  FRowsInLoadOrder = true;
  FCurrent = std::min(FCurrent, FRowSet->Count() - 1);
  return true;
}

void TDataSet::ShareRows(const String& key) {
  if (!FRowsInLoadOrder) return;
  PublishSharedRows(key, FRowSet);
  FSharedKey = key;
}

void TDataSet::ShareWrittenRows() {
  String key = SharingKey();
  if (!key.empty()) ShareRows(key);
}

// Copy on write: other sessions may be reading the shared set on other threads.
TRowSet& TDataSet::WritableRows() {
  ++FRowsVersion;
  if (!FSharedKey.empty()) {
    std::shared_ptr<TRowSet> own = WithdrawSharedRows(FSharedKey, FRowSet);
    if (!own) own = std::make_shared<TRowSet>(*FRowSet);
    FRowSet = own;
    FSharedKey.clear();
    return *own;
  }
  // Never published, so no other dataset holds it; a snapshot may.
  if (FRowSet.use_count() > 1) FRowSet = std::make_shared<TRowSet>(*FRowSet);
  return const_cast<TRowSet&>(*FRowSet);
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
  int64_t rowId = hadRow ? FRowSet->RowId(FCurrent) : 0;
  int oldCurrent = FCurrent;
  bool oldEof = FEof;
  LoadRows();
  ++FReadCount;
  int count = FRowSet->Count();
  int found = 0;
  while (found < count && FRowSet->RowId(found) != rowId) ++found;
  if (hadRow && found < count) {
    FCurrent = found;
    FEof = oldEof;
  } else {
    FCurrent = std::min(std::max(oldCurrent, 0), count - 1);
    FEof = count == 0;
  }
}

bool TDataSet::HasNewerRows() {
  return Active() && RowsAreStale();
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  RefreshIfStale();
  FCurrent = FRowSet->Count() == 0 ? -1 : 0;
  FEof = FRowSet->Count() == 0;
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (FEof) return;
  if (FCurrent + 1 < FRowSet->Count())
    ++FCurrent;
  else
    FEof = true;
}

bool TDataSet::Eof() const {
  return !Active() || FEof;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return FRowSet->Count();
}

int TDataSet::RecNo() const {
  CheckActive();
  if (FState == dsInsert) return 0;
  return FCurrent + 1;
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
  FLocateFields.clear();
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

Variant TDataSet::CurrentValue(int index) const {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return FBuffer.Values[index];
  if (FCurrent < 0) return kNull;
  return FRowSet->Value(FCurrent, index);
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
  FBuffer = FRowSet->Row(FCurrent);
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
  int position = FRowSet->Count();
  if (!FInsertAtEnd && FCurrentBeforeInsert >= 0) position = FCurrentBeforeInsert;
  // A fresh read gives rows in key order; a row placed elsewhere keeps these rows private.
  bool inOrder = position == FRowSet->Count() &&
                 (position == 0 || FRowSet->RowId(position - 1) < stored.RowId);
  if (!inOrder) FRowsInLoadOrder = false;
  TRowSet& rows = WritableRows();
  if (position == rows.Count())
    rows.Append(stored);
  else
    rows.Insert(position, stored);
  FCurrent = position;
  FEof = false;
  FState = dsBrowse;
  FBuffer = TDataRow();
  ShareWrittenRows();
  Notify(TRecordChange{this, rcInsert, {}, std::move(stored.Values)});
}

void TDataSet::PostEdit() {
  TDataRow stored = WriteUpdate(FBuffer, FAssigned);
  std::vector<Variant> old = FRowSet->Row(FCurrent).Values;
  // An edit that changed nothing wrote nothing, and need not copy shared rows.
  bool changed = std::find(FAssigned.begin(), FAssigned.end(), true) != FAssigned.end();
  if (changed) WritableRows().Replace(FCurrent, stored);
  FState = dsBrowse;
  FBuffer = TDataRow();
  if (changed) ShareWrittenRows();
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
  WriteDelete(FRowSet->Row(FCurrent));
  std::vector<Variant> old = FRowSet->Row(FCurrent).Values;
  RemoveCurrentRow();
  FState = dsBrowse;
  FBuffer = TDataRow();
  ShareWrittenRows();
  Notify(TRecordChange{this, rcDelete, std::move(old), {}});
  FAfterDelete(this);
}

void TDataSet::RemoveCurrentRow() {
  TRowSet& rows = WritableRows();
  rows.Erase(FCurrent);
  FCurrent = std::min(FCurrent, rows.Count() - 1);
  FEof = rows.Count() == 0;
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
  if (kind != rcInsert) change.OldValues = FRowSet->Row(FCurrent).Values;
  if (stored) change.NewValues = stored->Values;
  FWriteHook->DataSetWriting(change);
}

void TDataSet::NotifyPosting() {
  if (FListeners.empty()) return;
  TRecordChange change{this, FState == dsInsert ? rcInsert : rcEdit, {}, FBuffer.Values};
  if (FState == dsEdit) change.OldValues = FRowSet->Row(FCurrent).Values;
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

std::pair<const TLocateIndex*, std::optional<String>> TDataSet::PrepareLocate(
    std::string_view keyFields, const Variant& keyValues) {
  CheckActive();
  CheckBrowseMode();
  return FindKey(keyFields, keyValues);
}

std::pair<const TLocateIndex*, std::optional<String>> TDataSet::FindKey(std::string_view keyFields,
                                                                        const Variant& keyValues) {
  RefreshIfStale();
  const TLocateIndex& index = IndexFor(keyFields);
  std::vector<Variant> values =
      keyValues.IsArray() ? keyValues.Items() : std::vector<Variant>{keyValues};
  if (values.size() != index.Fields().size())
    DatabaseError("Locate: " + IntToStr(static_cast<int64_t>(index.Fields().size())) +
                  " fields but " + IntToStr(static_cast<int64_t>(values.size())) + " values");
  return {&index, KeyIn(index, values)};
}

std::optional<String> TDataSet::KeyIn(const TLocateIndex& index, std::span<const Variant> values) {
  String key;
  for (size_t i = 0; i < values.size(); ++i) {
    const TFieldDef& def = FFieldDefs[index.Fields()[i]];
    try {
      AppendLocateKeyPart(key, ConvertToFieldType(values[i], def.DataType, def.Name));
    } catch (const EConvertError&) {
      return std::nullopt;
    }
  }
  return key;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues) {
  auto [index, key] = PrepareLocate(keyFields, keyValues);
  if (!key) return false;
  int row = index->First(*key, *FRowSet);
  if (row < 0) return false;
  FCurrent = row;
  FEof = false;
  return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultField) {
  CheckActive();
  int result = FieldByName(resultField)->Index();
  auto [index, key] = FindKey(keyFields, keyValues);
  if (!key) return Null;
  int row = index->First(*key, *FRowSet);
  if (row < 0) return Null;
  return FRowSet->Value(row, result);
}

std::vector<int> TDataSet::MatchingRows(std::string_view keyFields, const Variant& keyValues) {
  CheckActive();
  std::vector<int> rows;
  auto [index, key] = FindKey(keyFields, keyValues);
  if (key) index->AppendRowsOf(*key, *FRowSet, rows);
  return rows;
}

std::vector<std::pair<int, int>> TDataSet::MatchingRowsOfEach(std::string_view keyField,
                                                              TDataSet& other,
                                                              const TField* otherField,
                                                              const std::vector<int>& positions) {
  CheckActive();
  other.CheckActive();
  RefreshIfStale();
  const TLocateIndex& index = IndexFor(keyField);
  if (index.Fields().size() != 1) DatabaseError("MatchingRowsOfEach: one field, not several");
  const bool sameType = FFieldDefs[index.Fields()[0]].DataType == otherField->DataType();
  const std::vector<int> otherFields{otherField->Index()};
  std::vector<std::pair<int, int>> rows;
  auto addFrom = [&](size_t i, int first) {
    for (int row = first; row >= 0; row = index.Next(row, *FRowSet))
      rows.emplace_back(static_cast<int>(i), row);
  };
  // Stored values compare as stored: the other rows keep the first row each one finds here.
  if (sameType) {
    std::vector<int> first = other.FRowSet->FirstMatchesIn(*FRowSet, index, otherFields, positions);
    for (size_t i = 0; i < positions.size(); ++i) addFrom(i, first[i]);
    return rows;
  }
  for (size_t i = 0; i < positions.size(); ++i) {
    const Variant value = other.ValueAt(positions[i], otherField);
    std::optional<String> key = KeyIn(index, std::span(&value, 1));
    if (key) addFrom(i, index.First(*key, *FRowSet));
  }
  return rows;
}

Variant TDataSet::ValueAt(int position, const TField* field) const {
  CheckActive();
  if (position < 0 || position >= FRowSet->Count())
    DatabaseError("No row at position " + IntToStr(static_cast<int64_t>(position)));
  return FRowSet->Value(position, field->Index());
}

std::shared_ptr<const TRowSet> TDataSet::RowsSnapshot() const {
  CheckActive();
  return FRowSet;
}

bool TDataSet::LocateNext(std::string_view keyFields, const Variant& keyValues) {
  auto [index, key] = PrepareLocate(keyFields, keyValues);
  if (!key) return false;
  int row = index->First(*key, *FRowSet);
  if (row < 0) return false;
  if (FCurrent >= 0 && FRowSet->KeyOf(FCurrent, index->Fields()) == *key)
    row = index->Next(FCurrent, *FRowSet);
  else
    while (row >= 0 && row <= FCurrent) row = index->Next(row, *FRowSet);
  if (row < 0) return false;
  FCurrent = row;
  FEof = false;
  return true;
}

// The field positions of a keyFields text are kept, so a locate does not split it again; the
// index itself belongs to the rows, and is asked of them again only after they changed.
const TLocateIndex& TDataSet::IndexFor(std::string_view keyFields) {
  auto known = FLocateFields.find(keyFields);
  if (known == FLocateFields.end()) {
    TLocatePath path;
    TStringList names;
    names.Split(keyFields, ";");
    for (const String& name : names.Items())
      path.Fields.push_back(FieldByName(Trimmed(name))->Index());
    known = FLocateFields.emplace(String(keyFields), std::move(path)).first;
  }
  TLocatePath& path = known->second;
  if (path.RowsVersion != FRowsVersion) {
    path.Index = &FRowSet->Index(path.Fields);
    path.RowsVersion = FRowsVersion;
  }
  return *path.Index;
}

}  // namespace kav
