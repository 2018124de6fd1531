// TIWFieldLink: the binding a data-aware control keeps: a data source (cleared by its removal
// notice, which the control forwards) and the name of a field of its dataset.
#pragma once

#include <kav/platform/db/DataSource.h>

namespace kav {

class TIWFieldLink {
 public:
  explicit TIWFieldLink(TComponent* control) : FControl(control) {}
  TIWFieldLink(const TIWFieldLink&) = delete;
  TIWFieldLink& operator=(const TIWFieldLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  const String& DataField() const { return FDataField; }
  void SetDataField(const String& name) { FDataField = name; }

  // The bound field, read through the dataset's current row; null when there is no data
  // source, dataset or field name, or the dataset is closed. A field name the dataset lacks
  // raises EDatabaseError, so a wrong setting is reported rather than shown as empty.
  TField* Field() const;
  // A field to write into now: bound and its dataset in edit or insert state; else null.
  TField* EditedField() const;

  void Notification(TComponent* component, TOperation operation);

 private:
  TComponent* FControl;
  TDataSource* FDataSource = nullptr;
  String FDataField;
};

}  // namespace kav
