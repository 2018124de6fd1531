// TkavDataFieldProperty: the editor of the bindaries' field-name properties. It offers the field
// names of the bindary's dataset as a drop-down that the host sorts, and keeps only what follows
// the first dot of a typed "Table.Field".
#pragma once

#include <kav/platform/designide/PropertyEditor.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

class TkavDataFieldProperty : public TStringProperty {
 public:
  KAV_CLASS(TkavDataFieldProperty, TStringProperty)

  using TStringProperty::TStringProperty;

  // Exactly paValueList, paMultiSelect and paSortList.
  TPropertyAttributes GetAttributes() override;
  // GetValueList's names, in its order.
  void GetValues(const TGetStrProc& proc) override;
  // "Users.UserName" stores "UserName", "a.b.c" stores "b.c"; a value without a dot is stored
  // as it is. On every selected bindary.
  void SetValue(const String& value) override;

  // Appends the field names of the first selected bindary's dataset in the dataset's order,
  // without opening it. Nothing when the first selected object is no bindary, or the bindary
  // has no data source or the data source no dataset.
  void GetValueList(TStrings* list);
};

}  // namespace kav
