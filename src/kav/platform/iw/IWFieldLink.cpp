#include <kav/platform/iw/IWFieldLink.h>

namespace kav {

void TIWFieldLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource) FDataSource->RemoveFreeNotification(FControl);
  FDataSource = source;
  if (FDataSource) FDataSource->FreeNotification(FControl);
}

TField* TIWFieldLink::Field() const {
  TDataSet* dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active() || FDataField.empty()) return nullptr;
  return dataSet->FieldByName(FDataField);
}

TField* TIWFieldLink::EditedField() const {
  TField* field = Field();
  if (!field) return nullptr;
  TDataSetState state = field->DataSet()->State();
  return state == dsEdit || state == dsInsert ? field : nullptr;
}

void TIWFieldLink::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == FDataSource) FDataSource = nullptr;
}

}  // namespace kav
