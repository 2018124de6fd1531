#include <kav/core-contract/uKavPermissionBindary.h>

namespace kav {

bool TkavPermissionBindary::Locate(const Variant& key) {
  return RequireDataSet()->Locate(FPermissionNameField, key);
}

void TkavPermissionBindary::RecordPolicy(const String& policyName, const String& componentNames,
                                         const String& formName, uint8_t policyType) {
  TDataSet* ds = RequireDataSet();
  if (Locate(policyName)) {
    String owner = ds->FieldByName(FFormNameField)->AsString();
    if (!owner.empty() && owner != formName)
      throw EkavSecurityError("The policy " + policyName + " already governs the form " + owner);
    ds->Edit();
  } else {
    ds->Append();
  }
  try {
    ds->FieldByName(FPermissionNameField)->SetAsString(policyName);
    ds->FieldByName(FItemField)->SetAsString(componentNames);
    ds->FieldByName(FActionField)->SetAsInteger(policyType);
    ds->FieldByName(FFormNameField)->SetAsString(formName);
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    throw;
  }
}

}  // namespace kav
