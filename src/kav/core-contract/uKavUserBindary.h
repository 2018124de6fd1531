// TkavUserBindary: the users table, and under it the user-permission table.
#pragma once

#include <kav/core-contract/uKavBindary.h>

namespace kav {

class TkavUserBindary : public TkavBindary {
 public:
  KAV_CLASS(TkavUserBindary, TkavBindary)

  TkavUserBindary(TkavSecurityManager* manager, TPersistent* owner);
  ~TkavUserBindary() override;

  TkavUserAccessBindary* UserPermissions() const { return FUserPermissions; }

  // `key`: a user name.
  bool Locate(const Variant& key) override;

  const String& UserNameField() const { return FUserNameField; }
  const String& GetUserNameField() const { return FUserNameField; }
  void SetUserNameField(const String& v) { FUserNameField = v; }
  const String& FullNameField() const { return FFullNameField; }
  void SetFullNameField(const String& v) { FFullNameField = v; }
  const String& PasswordField() const { return FPasswordField; }
  void SetPasswordField(const String& v) { FPasswordField = v; }
  const String& AccessCountField() const { return FAccessCountField; }
  void SetAccessCountField(const String& v) { FAccessCountField = v; }
  const String& CreatedDateField() const { return FCreatedDateField; }
  void SetCreatedDateField(const String& v) { FCreatedDateField = v; }
  const String& CreatedTimeField() const { return FCreatedTimeField; }
  void SetCreatedTimeField(const String& v) { FCreatedTimeField = v; }
  const String& EnabledField() const { return FEnabledField; }
  void SetEnabledField(const String& v) { FEnabledField = v; }
  const String& LastAccessField() const { return FLastAccessField; }
  void SetLastAccessField(const String& v) { FLastAccessField = v; }
  const String& LastAccessTimeField() const { return FLastAccessTimeField; }
  void SetLastAccessTimeField(const String& v) { FLastAccessTimeField = v; }

  // The second sign-in step (uKavSecondStep.h): the app's secret and the last step used.
  const String& TotpSecretField() const { return FTotpSecretField; }
  void SetTotpSecretField(const String& v) { FTotpSecretField = v; }
  const String& TotpLastStepField() const { return FTotpLastStepField; }
  void SetTotpLastStepField(const String& v) { FTotpLastStepField = v; }

 private:
  TkavUserAccessBindary* FUserPermissions;
  String FUserNameField = "UserName";
  String FFullNameField = "FullName";
  String FPasswordField = "Password";
  String FAccessCountField = "AccessCount";
  String FCreatedDateField = "CreatedDate";
  String FCreatedTimeField = "CreatedTime";
  String FEnabledField = "Enabled";
  String FLastAccessField = "LastAccess";
  String FLastAccessTimeField = "LastAccessTime";
  String FTotpSecretField = "TotpSecret";
  String FTotpLastStepField = "TotpLastStep";
};

}  // namespace kav
