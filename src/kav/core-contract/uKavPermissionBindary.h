// TkavPermissionBindary: the permissions table. A form policy is stored in the row of the
// permission it is named after: the item column holds its component names, the action column
// its type, the form-name column the form it governs.
#pragma once

#include <cstdint>

#include <kav/core-contract/uKavBindary.h>

namespace kav {

class TkavPermissionBindary : public TkavBindary {
 public:
  KAV_CLASS(TkavPermissionBindary, TkavBindary)

  using TkavBindary::TkavBindary;

  const String& PermissionNameField() const { return FPermissionNameField; }
  void SetPermissionNameField(const String& v) { FPermissionNameField = v; }
  const String& ItemField() const { return FItemField; }
  void SetItemField(const String& v) { FItemField = v; }
  const String& ActionField() const { return FActionField; }
  void SetActionField(const String& v) { FActionField = v; }
  const String& FormNameField() const { return FFormNameField; }
  void SetFormNameField(const String& v) { FFormNameField = v; }

  // `key`: a permission name.
  bool Locate(const Variant& key) override;

  // Stores the policy in its permission's row, adding the row when there is none. A policy name
  // whose row already governs another form raises EkavSecurityError naming that form, and
  // nothing is written.
  void RecordPolicy(const String& policyName, const String& componentNames, const String& formName,
                    uint8_t policyType);
  // The refusal of RecordPolicy alone, so that a caller recording several policies can check
  // them all before writing the first.
  void CheckPolicyFormName(const String& policyName, const String& formName);

 private:
  String FPermissionNameField = "Permission";
  String FItemField = "Item";
  String FActionField = "Action";
  String FFormNameField = "FormName";
};

}  // namespace kav
