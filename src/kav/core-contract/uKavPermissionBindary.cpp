#include <kav/core-contract/uKavPermissionBindary.h>

namespace kav {

bool TkavPermissionBindary::Locate(const Variant& key) {
  return RequireDataSet()->Locate(FPermissionNameField, key);
}

void TkavPermissionBindary::CheckPolicyFormName(const String& policyName, const String& formName) {
  if (!Locate(policyName)) return;
  String owner = RequireDataSet()->FieldByName(FFormNameField)->AsString();
  if (!owner.empty() && owner != formName)
    throw EkavSecurityError("The policy " + policyName + " already governs the form " + owner);
}

void TkavPermissionBindary::RecordPolicy(const String& policyName, const String& componentNames,
                                         const String& formName, uint8_t policyType) {
  TDataSet* ds = RequireDataSet();
  CheckPolicyFormName(policyName, formName);
  if (Locate(policyName)) {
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
