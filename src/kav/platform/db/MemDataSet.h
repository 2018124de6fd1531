// TMemDataSet: a dataset whose fields are defined in code and whose rows live in memory; for
// tests and for applications without a database. Rows survive Close and Open.
//
//   auto* users = new TMemDataSet(owner);
//   users->AddField("UserName", ftString);
//   users->AddField("Enabled", ftBoolean);
//   users->Open();
//   users->AppendRecord({"bob", true});
#pragma once

#include <kav/platform/db/DataSet.h>

namespace kav {

class TMemDataSet : public TDataSet {
 public:
  KAV_CLASS(TMemDataSet, TDataSet)

  explicit TMemDataSet(TComponent* owner);

  // Only while closed; existing rows get Null in the new field. A name already taken (A-Z
  // folded) raises EDatabaseError.
  void AddField(const String& name, TFieldType dataType);

 protected:
  std::vector<TFieldDef> ReadFieldDefs() override { return FDefs; }
  void LoadRows() override {}
  TDataRow WriteInsert(const TDataRow& row, const std::vector<bool>& assigned) override;
  TDataRow WriteUpdate(const TDataRow& row, const std::vector<bool>& changed) override;
  void WriteDelete(const TDataRow&) override {}

 private:
  std::vector<TFieldDef> FDefs;
  int64_t FLastRowId = 0;
};

}  // namespace kav
