#include <kav/core-contract/uKavLockoutCheck.h>

#include <kav/core-contract/EnabledFlag.h>

namespace kav {

TkavRemoval TkavRemoval::OfUser(const String& user) {
  TkavRemoval r;
  r.DeletedUser = user;
  return r;
}
TkavRemoval TkavRemoval::OfGroup(const String& group) {
  TkavRemoval r;
  r.DeletedGroup = group;
  return r;
}
TkavRemoval TkavRemoval::OfUserGrant(const String& user, const String& permission) {
  TkavRemoval r;
  r.RevokedUser = user, r.RevokedUserPermission = permission;
  return r;
}
TkavRemoval TkavRemoval::OfGroupGrant(const String& group, const String& permission) {
  TkavRemoval r;
  r.RevokedGroup = group, r.RevokedGroupPermission = permission;
  return r;
}
TkavRemoval TkavRemoval::OfMembership(const String& user, const String& group) {
  TkavRemoval r;
  r.LeavingUser = user, r.LeftGroup = group;
  return r;
}

namespace {
bool UserStays(TkavSecurityManager* manager, const String& user, const TkavRemoval& removal) {
  if (user == removal.DeletedUser) return false;
  TkavUserBindary* users = manager->UserBindary();
  return IsEnabledValue(
      users->RequireDataSet()->Lookup(users->UserNameField(), user, users->EnabledField()));
}

bool GroupStays(TkavSecurityManager* manager, const String& group, const TkavRemoval& removal) {
  if (group == removal.DeletedGroup) return false;
  TkavGroupBindary* groups = manager->GroupBindary();
  const String& field = groups->GroupNameField();
  return !groups->RequireDataSet()->Lookup(field, group, field).IsNull();
}

// The holders named in the rows of `grants` that give `permission`, less the revoked one.
std::vector<String> Holders(TkavAccessBindary* grants, const String& permission,
                            const String& revokedHolder, const String& revokedPermission) {
  std::vector<String> holders;
  TDataSet* ds = grants->RequireDataSet();
  TField* holder = ds->FieldByName(grants->HolderField());
  const String& field = grants->PermissionField();
  for (bool found = ds->Locate(field, permission); found;
       found = ds->LocateNext(field, permission)) {
    const String name = holder->AsString();
    if (name != revokedHolder || permission != revokedPermission) holders.push_back(name);
  }
  return holders;
}

bool HeldDirectly(TkavSecurityManager* manager, const String& permission,
                  const TkavRemoval& removal) {
  auto* grants = manager->UserBindary()->UserPermissions();
  for (const String& user :
       Holders(grants, permission, removal.RevokedUser, removal.RevokedUserPermission))
    if (UserStays(manager, user, removal)) return true;
  return false;
}

bool HeldThroughGroup(TkavSecurityManager* manager, const String& group,
                      const TkavRemoval& removal) {
  TkavGroupMembershipBindary* members = manager->GroupBindary()->GroupMembershipBindary();
  TDataSet* ds = members->RequireDataSet();
  TField* user = ds->FieldByName(members->UserNameField());
  const String& field = members->GroupNameField();
  std::vector<String> users;
  for (bool found = ds->Locate(field, group); found; found = ds->LocateNext(field, group))
    if (user->AsString() != removal.LeavingUser || group != removal.LeftGroup)
      users.push_back(user->AsString());
  for (const String& name : users)
    if (UserStays(manager, name, removal)) return true;
  return false;
}
}  // namespace

bool HeldAfter(TkavSecurityManager* manager, const String& permission, const TkavRemoval& removal) {
  if (HeldDirectly(manager, permission, removal)) return true;
  auto* grants = manager->GroupBindary()->GroupPermissions();
  for (const String& group :
       Holders(grants, permission, removal.RevokedGroup, removal.RevokedGroupPermission))
    if (GroupStays(manager, group, removal) && HeldThroughGroup(manager, group, removal))
      return true;
  return false;
}

void RefuseLockout(TkavSecurityManager* manager, const std::vector<String>& permissions,
                   const TkavRemoval& removal) {
  for (const String& permission : permissions)
    if (HeldAfter(manager, permission, {}) && !HeldAfter(manager, permission, removal))
      throw EkavSecurityError("Refused: nobody would hold \"" + permission +
                              "\" any more. Nothing was changed.");
}

}  // namespace kav
