#include <kav/core-contract/Core.h>

#include <mutex>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/db/Db.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

namespace {

void RegisterBindaries() {
  RegisterClass<TkavBindary>().Reference("DataSource", &TkavBindary::DataSource,
                                         &TkavBindary::SetDataSource);
  RegisterClass<TkavAccessBindary>().Property("PermissionField",
                                              &TkavAccessBindary::PermissionField,
                                              &TkavAccessBindary::SetPermissionField, "Permission");
  RegisterClass<TkavUserAccessBindary>().Property(
      "UserNameField", &TkavUserAccessBindary::UserNameField,
      &TkavUserAccessBindary::SetUserNameField, "UserName");
  RegisterClass<TkavGroupAccessBindary>().Property(
      "GroupNameField", &TkavGroupAccessBindary::GroupNameField,
      &TkavGroupAccessBindary::SetGroupNameField, "GroupName");
  using U = TkavUserBindary;
  RegisterClass<U>()
      .Property("UserNameField", &U::UserNameField, &U::SetUserNameField, "UserName")
      .Property("FullNameField", &U::FullNameField, &U::SetFullNameField, "FullName")
      .Property("PasswordField", &U::PasswordField, &U::SetPasswordField, "Password")
      .Property("AccessCountField", &U::AccessCountField, &U::SetAccessCountField, "AccessCount")
      .Property("CreatedDateField", &U::CreatedDateField, &U::SetCreatedDateField, "CreatedDate")
      .Property("CreatedTimeField", &U::CreatedTimeField, &U::SetCreatedTimeField, "CreatedTime")
      .Property("EnabledField", &U::EnabledField, &U::SetEnabledField, "Enabled")
      .Property("LastAccessField", &U::LastAccessField, &U::SetLastAccessField, "LastAccess")
      .Property("LastAccessTimeField", &U::LastAccessTimeField, &U::SetLastAccessTimeField,
                "LastAccessTime")
      .Object("UserPermissions", &U::UserPermissions)
      .Property("TotpSecretField", &U::TotpSecretField, &U::SetTotpSecretField, "TotpSecret")
      .Property("TotpLastStepField", &U::TotpLastStepField, &U::SetTotpLastStepField,
                "TotpLastStep");
  using M = TkavGroupMembershipBindary;
  RegisterClass<M>()
      .Property("UserNameField", &M::UserNameField, &M::SetUserNameField, "UserName")
      .Property("GroupNameField", &M::GroupNameField, &M::SetGroupNameField, "GroupName");
  using G = TkavGroupBindary;
  RegisterClass<G>()
      .Property("GroupNameField", &G::GroupNameField, &G::SetGroupNameField, "GroupName")
      .Property("GroupDescriptionField", &G::GroupDescriptionField, &G::SetGroupDescriptionField,
                "Description")
      .Object("GroupPermissions", &G::GroupPermissions)
      .Object("GroupMembershipBindary", &G::GroupMembershipBindary);
  using P = TkavPermissionBindary;
  RegisterClass<P>()
      .Property("PermissionNameField", &P::PermissionNameField, &P::SetPermissionNameField,
                "Permission")
      .Property("ItemField", &P::ItemField, &P::SetItemField, "Item")
      .Property("ActionField", &P::ActionField, &P::SetActionField, "Action")
      .Property("FormNameField", &P::FormNameField, &P::SetFormNameField, "FormName");
}
}  // namespace

void RegisterCore() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterDb();
    RegisterBindaries();
    using S = TkavSecurityManager;
    RegisterClass<S>()
        .Object("UserBindary", &S::UserBindary)
        .Object("GroupBindary", &S::GroupBindary)
        .Object("PermissionBindary", &S::PermissionBindary)
        .Property("Version", &S::Version, &S::SetVersion, "1.0")
        .Property("PasswordCost", &S::PasswordCost, &S::SetPasswordCost,
                  static_cast<int>(kDefaultPasswordCost))
        .Object("RequireTwoFactorFor", &S::RequireTwoFactorFor);
    using I = TkavPolicyItem;
    RegisterClass<I>()
        .Property("PolicyName", &I::GetPolicyName, &I::SetPolicyName, String())
        .Property("PolicyType", &I::PolicyType, &I::SetPolicyType, int{kavPolicyUnset})
        .Object("Components", &I::Components);
    RegisterClass<TkavPolicy>();
    using F = TkavFormPolicy;
    RegisterClass<F>()
        .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
        .Object("Policies", &F::Policies)
        .Property("Version", &F::Version, &F::SetVersion, "1.0");
  });
}

}  // namespace kav
