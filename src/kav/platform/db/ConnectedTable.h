// TConnectedTable: what the tables of every kind of database share: the connection and table
// name, the registration with the connection (which closes its tables as it closes or goes),
// and the stored form of values. Each kind adds its SQL, its rows and its test of staleness.
#pragma once

#include <kav/platform/db/DataSet.h>
#include <kav/platform/db/DbError.h>

namespace kav {

// Without KAV_CLASS: it stays out of the class registry, where the tables' parent is TDataSet.
template <class TConnection>
class TConnectedTable : public TDataSet {
 public:
  explicit TConnectedTable(TComponent* owner) : TDataSet(owner) {}

  // Both only while closed. The table closes when its connection is destroyed.
  TConnection* Connection() const { return FConnection; }
  void SetConnection(TConnection* connection) {
    if (connection == FConnection) return;
    CheckInactive();
    if (FConnection) {
      FConnection->RemoveClient(this);
      FConnection->RemoveFreeNotification(this);
    }
    FConnection = connection;
    if (FConnection) {
      FConnection->AddClient(this);
      FConnection->FreeNotification(this);
    }
    InvalidateFieldDefs();
  }
  const String& TableName() const { return FTableName; }
  void SetTableName(const String& name) {
    if (name == FTableName) return;
    CheckInactive();
    FTableName = name;
    InvalidateFieldDefs();
  }

  void Notification(TComponent* component, TOperation operation) override {
    TDataSet::Notification(component, operation);
    if (operation == opRemove && component == FConnection && FConnection) {
      Close();
      FConnection->RemoveClient(this);
      FConnection = nullptr;
      InvalidateFieldDefs();
    }
  }

 protected:
  [[noreturn]] void RowChangedError() const {
    const char* text = "Record not found or changed by another user";
    throw ERecordChanged(Name().empty() ? String(text) : Name() + ": " + text);
  }

  void ReleaseRows() override { SetRows({}); }

  void BeforeDestruction() override {
    if (FConnection) FConnection->RemoveClient(this);
    TDataSet::BeforeDestruction();
  }

  TConnection& CheckConnection() const {
    if (!FConnection) DatabaseError("Missing Connection");
    return *FConnection;
  }
  // The name as it may enter SQL once quoted: not empty, and no NUL to cut it short.
  const String& CheckTableName() const {
    if (FTableName.empty()) DatabaseError("Missing TableName");
    if (FTableName.find('\0') != String::npos) DatabaseError("Invalid table name");
    return FTableName;
  }

  // Dates and times go to the database as ISO-8601 text; other values as they are.
  static Variant StoredForm(TFieldType type, const Variant& value) {
    if (value.IsNull()) return value;
    switch (type) {
      case ftDate:
        return DateToISO(value.AsDateTime());
      case ftTime:
        return TimeToISO(value.AsDateTime());
      case ftDateTime:
        return DateTimeToISO(value.AsDateTime());
      default:
        return value;
    }
  }

 private:
  TConnection* FConnection = nullptr;
  String FTableName;
};

}  // namespace kav
