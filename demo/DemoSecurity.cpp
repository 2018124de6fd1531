#include "DemoSecurity.h"

#include <iostream>

#include "uKavFirstAdministrator.h"
#include "uKavFormPolicy.h"

const char* const kSecurityAdminPermission = "Security administration";
const char* const kPolicyAdminPermission = "Form policy design";

namespace {
String& FileName() {
  static String name;
  return name;
}

void AddRow(TDataSet* table, const std::vector<std::pair<String, Variant>>& values) {
  table->Append();
  for (const auto& [field, value] : values) table->FieldByName(field)->SetValue(value);
  table->Post();
}

// Sample data that shows the point: a restricted user, two groups, the business permissions
// the main page's policies are named after. The sample users have no password until an
// administrator gives them one.
void SeedSamples(TkavSQLiteSecurity* security) {
  TkavSecurityManager* m = security->SecurityManager();
  for (const char* permission : {"View orders", "Edit orders", "Approve orders"})
    AddRow(security->Table(kavPermissions), {{"Permission", permission}});
  for (const char* group : {"Sales", "Support"})
    AddRow(security->Table(kavGroups), {{"GroupName", group}, {"Description", "Sample group"}});
  for (const char* user : {"ann", "ben"})
    AddRow(security->Table(kavUsers),
           {{"UserName", user}, {"FullName", String("Sample user ") + user}, {"Enabled", true}});
  m->GroupBindary()->GroupMembershipBindary()->AddMember("ann", "Sales");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("ben", "Support");
  m->GroupBindary()->GroupPermissions()->Grant("Sales", "View orders");
  m->GroupBindary()->GroupPermissions()->Grant("Support", "View orders");
  m->UserBindary()->UserPermissions()->Grant("ben", "Edit orders");
  for (const char* permission : {"View orders", "Edit orders", "Approve orders"})
    m->GroupBindary()->GroupPermissions()->Grant("Administrators", permission);
  // The home page's policies: who may edit, approve and write notes on its sample order.
  TkavPermissionBindary* policies = m->PermissionBindary();
  policies->RecordPolicy("Edit orders", "edCustomer,edAmount,cbRush,btSaveOrder", "HomeForm",
                         kavPolicyEnable);
  policies->RecordPolicy("Approve orders", "btApproveOrder", "HomeForm", kavPolicyShow);
  policies->RecordPolicy("View orders", "edNotes", "HomeForm", kavPolicyReadOnly);
}
}  // namespace

const String& SecurityDatabaseFile() { return FileName(); }

TkavSQLiteSecurity* OpenSessionSecurity(TComponent* owner) {
  auto* security = new TkavSQLiteSecurity(owner, FileName());
  security->OpenTables();
  return security;
}

void PrepareSecurityDatabase(const String& fileName) {
  FileName() = fileName;
  TOwned<TComponent> root(new TComponent(nullptr));
  auto* security = new TkavSQLiteSecurity(root.get(), fileName);
  CreateSecuritySchema(security->Connection());
  security->OpenTables();
  TkavFirstAdministratorSettings settings;
  settings.Permissions = {kSecurityAdminPermission, kPolicyAdminPermission};
  settings.PasswordFile = fileName + ".admin-password";
  TkavFirstAdministrator admin = EnsureFirstAdministrator(security->SecurityManager(), settings);
  if (!admin.Created) return;
  SeedSamples(security);
  if (!admin.GeneratedPasswordFile.empty())
    std::cout << "first administrator: admin; password written to " << admin.GeneratedPasswordFile
              << std::endl;
  else
    std::cout << "first administrator: admin; password from KAV_ADMIN_PASSWORD" << std::endl;
}
