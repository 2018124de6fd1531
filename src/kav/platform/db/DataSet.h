// TDataSet: rows with named, typed fields, a cursor, and the browse/edit/insert state machine.
// Kinds of dataset supply the field definitions, the rows and the writes; the cursor, the edit
// buffer, Locate and the notices are shared here.
//
//   users->Open();
//   if (users->Locate("UserName", "bob")) {
//     users->Edit();
//     users->FieldByName("FullName")->SetAsString("Bob Smith");
//     users->Post();
//   }
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <kav/platform/db/Field.h>
#include <kav/platform/db/RowSet.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TRecordChangeKind { rcInsert, rcEdit, rcDelete };

struct TFieldDef {
  String Name;
  TFieldType DataType = ftString;
  bool operator==(const TFieldDef&) const = default;
};

// What a post or delete does to one row, as listeners hear it.
struct TRecordChange {
  TDataSet* DataSet = nullptr;
  TRecordChangeKind Kind = rcInsert;
  std::vector<Variant> OldValues;  // rcEdit and rcDelete: the row before, in field order
  std::vector<Variant> NewValues;  // rcInsert and rcEdit: the row as stored, in field order

  // By field name (A-Z folded); a name the dataset lacks raises EDatabaseError.
  const Variant& OldValue(std::string_view fieldName) const;
  const Variant& NewValue(std::string_view fieldName) const;
};

// Lets other components follow a dataset's posts and deletes without taking its single-slot
// events from the application. Notices come after the row is stored, before AfterPost or
// AfterDelete, with the dataset back in browse state; a listener may read and write this and
// other datasets from inside a notice. A listener removes itself before it goes away.
class TDataSetListener {
 public:
  // Before a post writes its row (after BeforePost): the change as it will be stored, before
  // defaults the store adds. Raising refuses the post; the row stays pending.
  virtual void DataSetPosting(const TRecordChange& /*change*/) {}
  virtual void DataSetChanged(const TRecordChange& change) = 0;
  // The dataset is being destroyed and forgets its listeners.
  virtual void DataSetDestroying(TDataSet* /*dataSet*/) {}

 protected:
  ~TDataSetListener() = default;
};

// Runs inside the transaction of a database table's post or delete, after the row is written
// and before it commits, so what it writes through the same connection is stored with the row
// or not at all. Raising undoes the write, which then fails as a refused one does. The hook must
// not move the dataset it serves. Datasets without a database run no hook.
class TDataSetWriteHook {
 public:
  virtual void DataSetWriting(const TRecordChange& change) = 0;

 protected:
  ~TDataSetWriteHook() = default;
};

using TDataSetNotifyEvent = TEvent<TDataSet*>;

class TDataSet : public TComponent {
 public:
  KAV_CLASS(TDataSet, TComponent)

  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // Opening an open dataset and closing a closed one change nothing. Close drops a pending
  // edit or insert.
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool active);
  void Open();
  void Close();
  TDataSetState State() const { return FState; }
  // How many times the rows were read: at Open, and again when someone else changed them (the
  // dataset's own posts and deletes read nothing). A reader that remembers it can tell whether
  // what it shows is still what the dataset holds.
  int64_t ReadCount() const { return FReadCount; }
  // Whether someone else changed the rows since they were read, which First and Locate would
  // then read again; the rows stay as they are. False while closed.
  bool HasNewerRows();
  // Moves on whenever the rows change, by this dataset's writes or by a read: what was worked
  // out from rows of one version holds while it stays.
  int64_t RowsVersion() const { return FRowsVersion; }

  // Moving the cursor (First, Next, Locate), like starting a new row, first posts a pending
  // edit or insert.
  void First();
  void Next();
  bool Eof() const;
  int RecordCount() const;
  // The current row's number, from 1 in the rows' order; 0 when there is none.
  int RecNo() const;
  // The key its rows are shared under (SharedRows.h); empty while they are its own. The rows of
  // a key never change, so what is made from them can be shared under it too.
  const String& SharedRowsKey() const { return FSharedKey; }

  // Known without reading rows (the dataset need not be open). The field objects stay valid
  // while the definitions are unchanged.
  TField* FieldByName(std::string_view name);  // EDatabaseError "Field 'NAME' not found"
  TField* FindField(std::string_view name);    // null when absent; names are A-Z folded
  int FieldCount();
  TField* Fields(int index);
  void GetFieldNames(TStrings* list);

  // Append adds the new row at the end, Insert before the current row; both start with every
  // field Null. Edit changes the current row. Post stores the pending row; when the store
  // refuses it, the error propagates and the row stays pending for correction or Cancel.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  // In browse or edit state (a pending edit is dropped) deletes the current row and moves to
  // the next one; in insert state cancels the new row.
  void Delete();
  // Append, set the fields in order, Post.
  void AppendRecord(const std::vector<Variant>& values);

  // Moves to the first row whose fields (names separated by ";") equal the values exactly
  // (letter case included): a single value for one field, a variant array for several. Finds
  // nothing, and stays where it was, when a value cannot be converted to its field's type.
  bool Locate(std::string_view keyFields, const Variant& keyValues);
  // Moves to the next row after the current one that Locate's match would accept; false, and
  // the cursor stays, when there is none. After Locate it walks every match in table order, each
  // step as quick as Locate.
  bool LocateNext(std::string_view keyFields, const Variant& keyValues);
  // The value of `resultField` in the row Locate would find, or Null when there is none. The
  // cursor and a pending edit or insert stay as they are, so a check can read a table that a
  // page is editing.
  Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                 std::string_view resultField);
  // The positions (from 0, in the rows' order) of every row Locate's match would accept, found
  // at once; the cursor and a pending edit or insert stay, as with Lookup. The positions hold
  // while RowsVersion stays.
  std::vector<int> MatchingRows(std::string_view keyFields, const Variant& keyValues);
  // MatchingRows of one field for the values `otherField` has in rows of `other` (at
  // `positions`, as its MatchingRows numbers them), with one look at the rows' freshness: pairs
  // of (the index in `positions`, a row's position here), each value's rows in order. Values of
  // the key field's own type are looked up as stored, once per row of `other` and version of
  // these rows: what each finds is kept with `other`'s rows, shared as they are.
  std::vector<std::pair<int, int>> MatchingRowsOfEach(std::string_view keyField, TDataSet& other,
                                                      const TField* otherField,
                                                      const std::vector<int>& positions);
  // The stored value of `field` in the row at `position`, as MatchingRows numbers the rows.
  Variant ValueAt(int position, const TField* field) const;
  // The rows as they stand, numbered as MatchingRows numbers them, for reading after the
  // dataset has moved on: they stay as they are while held (a write then works on a copy).
  std::shared_ptr<const TRowSet> RowsSnapshot() const;

  TDataSetNotifyEvent& BeforePost() { return FBeforePost; }
  TDataSetNotifyEvent& AfterPost() { return FAfterPost; }
  TDataSetNotifyEvent& BeforeDelete() { return FBeforeDelete; }
  TDataSetNotifyEvent& AfterDelete() { return FAfterDelete; }

  void AddListener(TDataSetListener* listener);
  void RemoveListener(TDataSetListener* listener);
  // One hook per dataset; null removes it. Its owner removes it before going away.
  TDataSetWriteHook* WriteHook() const { return FWriteHook; }
  void SetWriteHook(TDataSetWriteHook* hook) { FWriteHook = hook; }

  void Loaded() override;

 protected:
  using TDataRow = kav::TDataRow;

  // What each kind of dataset supplies.
  virtual std::vector<TFieldDef> ReadFieldDefs() = 0;
  // Open: fill the rows (SetRows); Close: let them go.
  virtual void LoadRows() = 0;
  virtual void ReleaseRows() {}
  // True when the stored rows changed since LoadRows; First and Locate then load them again.
  virtual bool RowsAreStale() { return false; }
  // Store a row and return it as stored. `assigned` marks the fields the user set (insert) or
  // changed (edit). A store that cannot be made raises and must leave nothing written.
  virtual TDataRow WriteInsert(const TDataRow& row, const std::vector<bool>& assigned) = 0;
  virtual TDataRow WriteUpdate(const TDataRow& row, const std::vector<bool>& changed) = 0;
  virtual void WriteDelete(const TDataRow& row) = 0;

  // Rows of this dataset's own, which it may change.
  void SetRows(std::vector<TDataRow> rows);
  // While an edit is pending: a field of the row as this dataset read it, before the edit.
  Variant ValueBeforeEdit(int index) const { return FRowSet->Value(FCurrent, index); }
  // Rows that other datasets may hold too (SharedRows.h): UseSharedRows takes the set published
  // under `key` when there is one; ShareRows publishes this dataset's rows under `key` when
  // they are as a fresh read would give them (no row inserted out of order). A shared set is
  // copied, or withdrawn when no other dataset holds it, before this dataset changes it.
  bool UseSharedRows(const String& key);
  void ShareRows(const String& key);
  // The key the rows may be shared under as they are now, after a write; empty when they may
  // not (no write leaves the rows of a dataset without a database current for others).
  virtual String SharingKey() { return {}; }
  // For the writes of database tables, inside their transaction: `stored` is the row as written
  // (insert, edit); the row before is the current one.
  void RunWriteHook(TRecordChangeKind kind, const TDataRow* stored);
  TRowSet& WritableRows();
  const TRowSet* RowSet() const { return FRowSet.get(); }
  // Whether the rows are as a fresh read would give them, in the order of their ids.
  bool RowsInLoadOrder() const { return FRowsInLoadOrder; }
  // The definitions are read again before the fields are next used.
  void InvalidateFieldDefs() { FFieldDefsRead = false; }
  // Values converted to the fields' types; one that does not convert is kept as it is.
  std::vector<Variant> ToFieldTypes(std::vector<Variant> values);

  [[noreturn]] void DatabaseError(const String& message) const;
  void CheckActive() const;
  void CheckInactive() const;

  void BeforeDestruction() override;

 private:
  friend class TField;

  Variant CurrentValue(int index) const;
  void SetCurrentValue(int index, const Variant& value);

  void EnsureFieldDefs();
  void ApplyFieldDefs(std::vector<TFieldDef> defs);
  void CheckBrowseMode();
  void RefreshIfStale();
  void StartNewRow(bool atEnd);
  void PostInsert();
  void PostEdit();
  void RemoveCurrentRow();
  void ShareWrittenRows();
  void NotifyPosting();
  void Notify(const TRecordChange& change);

  const TLocateIndex& IndexFor(std::string_view keyFields);
  // The index on `keyFields` and the key of `keyValues` in it (none when a value does not
  // convert), the rows fresh unless a row is pending.
  std::pair<const TLocateIndex*, std::optional<String>> FindKey(std::string_view keyFields,
                                                                const Variant& keyValues);
  // The key of `values` in `index` (none when a value does not convert).
  std::optional<String> KeyIn(const TLocateIndex& index, std::span<const Variant> values);
  std::pair<const TLocateIndex*, std::optional<String>> PrepareLocate(std::string_view keyFields,
                                                                      const Variant& keyValues);

  TDataSetState FState = dsInactive;
  bool FStreamedActive = false;
  bool FFieldDefsRead = false;
  std::vector<TFieldDef> FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;

  std::shared_ptr<const TRowSet> FRowSet = std::make_shared<TRowSet>();
  String FSharedKey;  // the key the rows are shared under; empty while they are this dataset's
  bool FRowsInLoadOrder = true;
  int64_t FReadCount = 0;
  int64_t FRowsVersion = 0;
  int FCurrent = -1;  // -1 when there are no rows
  bool FEof = true;
  // The pending row of an edit or insert, which fields it set, and where an insert goes.
  TDataRow FBuffer;
  std::vector<bool> FAssigned;
  bool FInsertAtEnd = false;
  int FCurrentBeforeInsert = -1;
  bool FEofBeforeInsert = true;

  // By the keyFields text: the field positions, and the index they were last found in, which
  // holds while the rows' version stays (every change of the rows moves it).
  struct TLocatePath {
    std::vector<int> Fields;
    const TLocateIndex* Index = nullptr;
    int64_t RowsVersion = -1;
  };
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<String, TLocatePath, TTextHash, std::equal_to<>> FLocateFields;
  std::vector<TDataSetListener*> FListeners;
  TDataSetWriteHook* FWriteHook = nullptr;

  TDataSetNotifyEvent FBeforePost;
  TDataSetNotifyEvent FAfterPost;
  TDataSetNotifyEvent FBeforeDelete;
  TDataSetNotifyEvent FAfterDelete;
};

}  // namespace kav
