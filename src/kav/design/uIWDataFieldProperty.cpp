#include <kav/design/uIWDataFieldProperty.h>

#include <kav/core-contract/uKavBindary.h>

namespace kav {

TPropertyAttributes TkavDataFieldProperty::GetAttributes() {
  return {paValueList, paMultiSelect, paSortList};
}

void TkavDataFieldProperty::GetValues(const TGetStrProc& proc) {
  TStringList names;
  GetValueList(&names);
  for (const String& name : names.Items()) proc(name);
}

void TkavDataFieldProperty::SetValue(const String& value) {
  size_t dot = value.find('.');
  SetStrValue(dot == String::npos ? value : value.substr(dot + 1));
}

void TkavDataFieldProperty::GetValueList(TStrings* list) {
  auto* bindary = dynamic_cast<TkavBindary*>(GetComponent(0));
  TDataSet* table = bindary ? bindary->DataSet() : nullptr;
  if (!table) return;
  TStringList names;
  table->GetFieldNames(&names);
  for (const String& name : names.Items()) list->Add(name);
}

}  // namespace kav
