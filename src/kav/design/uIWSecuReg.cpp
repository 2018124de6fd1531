#include <kav/design/uIWSecuReg.h>

#include <kav/design/uIWAboutKAVSecurity.h>
#include <kav/design/uIWDataFieldProperty.h>
#include <kav/design/uIWFormPolicyDesignerProp.h>
#include <kav/design/uIWFormPolicyEditor.h>
#include <kav/design/uIWSecManEditor.h>
#include <kav/platform/designide/DesignRegistry.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>

namespace kav {

namespace {
void RegisterFieldNameEditors() {
  const std::pair<const TClassInfo*, const char*> fields[] = {
      {TkavAccessBindary::StaticClass(), "PermissionField"},
      {TkavPermissionBindary::StaticClass(), "ItemField"},
      {TkavPermissionBindary::StaticClass(), "ActionField"},
      {TkavPermissionBindary::StaticClass(), "FormNameField"},
      {TkavUserAccessBindary::StaticClass(), "UserNameField"},
      {TkavGroupAccessBindary::StaticClass(), "GroupNameField"},
      {TkavGroupMembershipBindary::StaticClass(), "UserNameField"},
      {TkavGroupMembershipBindary::StaticClass(), "GroupNameField"},
      {TkavUserBindary::StaticClass(), "UserNameField"},
      {TkavUserBindary::StaticClass(), "FullNameField"},
      {TkavUserBindary::StaticClass(), "PasswordField"},
      {TkavUserBindary::StaticClass(), "AccessCountField"},
      {TkavUserBindary::StaticClass(), "CreatedDateField"},
      {TkavUserBindary::StaticClass(), "EnabledField"},
      {TkavUserBindary::StaticClass(), "LastAccessField"},
      {TkavUserBindary::StaticClass(), "LastAccessTimeField"},
      {TkavUserBindary::StaticClass(), "CreatedTimeField"},
      {TkavGroupBindary::StaticClass(), "GroupNameField"},
      {TkavGroupBindary::StaticClass(), "GroupDescriptionField"},
  };
  for (const auto& [bindaryClass, property] : fields)
    RegisterPropertyEditor<TkavDataFieldProperty>("string", bindaryClass, property);
}

// The second sign-in step's columns (uKavSecondStep.h), after the palette so that the package's
// first registrations keep their places.
void RegisterSecondStepFieldEditors() {
  for (const char* property : {"TotpSecretField", "TotpLastStepField"})
    RegisterPropertyEditor<TkavDataFieldProperty>("string", TkavUserBindary::StaticClass(),
                                                  property);
}

void DescribePackage() {
  RegisterPackage({.Name = "ZarnIWUID2010",
                   .Description = "Ostrel IntraWeb Security System components",
                   .Requires = {"ZarnCoreD2010", "vclactnband140", "xmlrtl140", "designide140",
                                "vcldb140", "inet140", "vclx140", "vclimg140", "Intraweb_100_140",
                                "IntrawebDB_100_140", "vclimg140", "dbrtl140", "vcl140", "rtl140"},
                   .RunOnly = false,
                   .DesignOnly = false});
}
}  // namespace

void Register() {
  RegisterComponentEditor<TkavFormPolicyEditor>(TkavFormPolicy::StaticClass());
  RegisterComponentEditor<TkavSecManEditor>(TkavSecurityManager::StaticClass());
  RegisterPropertyEditor<TkavIWFormPolicyProperty>("TkavPolicy", TkavFormPolicy::StaticClass(),
                                                   "Policies");
  RegisterPropertyEditor<TVersionEditor>("string", TkavSecurityManager::StaticClass(), "Version");
  RegisterPropertyEditor<TVersionEditor>("string", TkavFormPolicy::StaticClass(), "Version");
  RegisterFieldNameEditors();
  RegisterComponents(kavPalettePage, {TkavIWSecurityDlg::StaticClass()});
  RegisterComponents(kavPalettePage, {TkavIWFormPolicyDlg::StaticClass()});
  RegisterComponents(kavPalettePage, {TkavIWChangePasswordDlg::StaticClass()});
  RegisterSecondStepFieldEditors();
  DescribePackage();
}

}  // namespace kav
