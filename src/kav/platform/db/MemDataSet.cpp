#include <kav/platform/db/MemDataSet.h>

namespace kav {

TMemDataSet::TMemDataSet(TComponent* owner) : TDataSet(owner) {}

void TMemDataSet::AddField(const String& name, TFieldType dataType) {
  CheckInactive();
  for (const TFieldDef& def : FDefs)
    if (SameText(def.Name, name)) DatabaseError("Duplicate field name '" + name + "'");
  FDefs.push_back(TFieldDef{name, dataType});
  WritableRows().AddNullField();
  InvalidateFieldDefs();
}

TDataSet::TDataRow TMemDataSet::WriteInsert(const TDataRow& row, const std::vector<bool>&) {
  TDataRow stored = row;
  stored.RowId = ++FLastRowId;
  return stored;
}

TDataSet::TDataRow TMemDataSet::WriteUpdate(const TDataRow& row, const std::vector<bool>&) {
  return row;
}

}  // namespace kav
