#include <kav/core-contract/uKavGroupBindary.h>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

bool TkavGroupMembershipBindary::Locate(const Variant& key) {
  return LocatePair(FUserNameField, FGroupNameField, key);
}

bool TkavGroupMembershipBindary::AddMember(const String& userName, const String& groupName) {
  TkavSecurityManager* manager = SecurityManager();
  if (!manager->UserBindary()->Locate(userName) || !manager->GroupBindary()->Locate(groupName))
    return false;
  return AppendPair(FUserNameField, userName, FGroupNameField, groupName);
}

bool TkavGroupMembershipBindary::RemoveMember(const String& userName, const String& groupName) {
  return DeletePair(FUserNameField, userName, FGroupNameField, groupName);
}

TkavGroupBindary::TkavGroupBindary(TkavSecurityManager* manager, TPersistent* owner)
    : TkavBindary(manager, owner, "GroupBindary"),
      FGroupPermissions(new TkavGroupAccessBindary(manager, this, "GroupBindary.GroupPermissions")),
      FMembership(
          new TkavGroupMembershipBindary(manager, this, "GroupBindary.GroupMembershipBindary")) {}

TkavGroupBindary::~TkavGroupBindary() {
  delete FGroupPermissions;
  delete FMembership;
}

bool TkavGroupBindary::Locate(const Variant& key) {
  return RequireDataSet()->Locate(FGroupNameField, key);
}

}  // namespace kav
