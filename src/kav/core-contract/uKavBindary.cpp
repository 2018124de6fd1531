#include <kav/core-contract/uKavBindary.h>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

TkavBindary::TkavBindary(TkavSecurityManager* manager, TPersistent* owner, String path)
    : FManager(manager), FOwner(owner), FPath(std::move(path)) {}

void TkavBindary::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  FDataSource = source;
  if (source) source->FreeNotification(FManager);
  FManager->WatchTables();
}

TDataSet* TkavBindary::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

TDataSet* TkavBindary::RequireDataSet() const {
  TDataSet* ds = DataSet();
  if (!ds) throw EkavSecurityError("The SecurityManager's " + FPath + " has no DataSet");
  FManager->WatchTables();
  return ds;
}

bool TkavBindary::LocatePair(const String& field1, const String& field2, const Variant& key) {
  if (!key.IsArray() || key.ArrayLength() != 2)
    throw EkavSecurityError("The " + FPath + " key must be a pair of names");
  return RequireDataSet()->Locate(field1 + ";" + field2, key);
}

bool TkavBindary::AppendPair(const String& field1, const String& value1, const String& field2,
                             const String& value2) {
  TDataSet* ds = RequireDataSet();
  Variant key = VarArrayOf({value1, value2});
  if (LocatePair(field1, field2, key)) return false;
  ds->Append();
  try {
    ds->FieldByName(field1)->SetAsString(value1);
    ds->FieldByName(field2)->SetAsString(value2);
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    // Another session may have added the same pair since we looked; the unique constraint then
    // refused ours, which is the same answer as finding it.
    if (LocatePair(field1, field2, key)) return false;
    throw;
  }
  return true;
}

bool TkavBindary::DeletePair(const String& field1, const String& value1, const String& field2,
                             const String& value2) {
  if (!LocatePair(field1, field2, VarArrayOf({value1, value2}))) return false;
  RequireDataSet()->Delete();
  return true;
}

bool TkavAccessBindary::Locate(const Variant& key) {
  return LocatePair(HolderField(), FPermissionField, key);
}

bool TkavAccessBindary::Grant(const String& holder, const String& permission) {
  if (!HolderExists(holder) || !SecurityManager()->PermissionBindary()->Locate(permission))
    return false;
  return AppendPair(HolderField(), holder, FPermissionField, permission);
}

bool TkavAccessBindary::Revoke(const String& holder, const String& permission) {
  return DeletePair(HolderField(), holder, FPermissionField, permission);
}

bool TkavUserAccessBindary::HolderExists(const String& holder) {
  return SecurityManager()->UserBindary()->Locate(holder);
}

bool TkavGroupAccessBindary::HolderExists(const String& holder) {
  return SecurityManager()->GroupBindary()->Locate(holder);
}

}  // namespace kav
