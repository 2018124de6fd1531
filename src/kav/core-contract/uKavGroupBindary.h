// TkavGroupBindary: the groups table, and under it the group-permission and membership tables.
#pragma once

#include <kav/core-contract/uKavBindary.h>

namespace kav {

// Rows (user name, group name): the user is a member of the group.
class TkavGroupMembershipBindary : public TkavBindary {
 public:
  KAV_CLASS(TkavGroupMembershipBindary, TkavBindary)

  using TkavBindary::TkavBindary;

  const String& UserNameField() const { return FUserNameField; }
  void SetUserNameField(const String& v) { FUserNameField = v; }
  const String& GroupNameField() const { return FGroupNameField; }
  void SetGroupNameField(const String& v) { FGroupNameField = v; }

  // `key`: the pair (user name, group name) as a variant array; true: the user is a member.
  bool Locate(const Variant& key) override;
  // True when a row was added. A user or group that does not exist is refused (false).
  bool AddMember(const String& userName, const String& groupName);
  // True when a row was removed.
  bool RemoveMember(const String& userName, const String& groupName);

 private:
  String FUserNameField = "UserName";
  String FGroupNameField = "GroupName";
};

class TkavGroupBindary : public TkavBindary {
 public:
  KAV_CLASS(TkavGroupBindary, TkavBindary)

  TkavGroupBindary(TkavSecurityManager* manager, TPersistent* owner);
  ~TkavGroupBindary() override;

  TkavGroupAccessBindary* GroupPermissions() const { return FGroupPermissions; }
  TkavGroupMembershipBindary* GroupMembershipBindary() const { return FMembership; }

  // `key`: a group name.
  bool Locate(const Variant& key) override;

  const String& GroupNameField() const { return FGroupNameField; }
  const String& GetGroupNameField() const { return FGroupNameField; }
  void SetGroupNameField(const String& v) { FGroupNameField = v; }
  const String& GroupDescriptionField() const { return FGroupDescriptionField; }
  void SetGroupDescriptionField(const String& v) { FGroupDescriptionField = v; }

 private:
  TkavGroupAccessBindary* FGroupPermissions;
  TkavGroupMembershipBindary* FMembership;
  String FGroupNameField = "GroupName";
  String FGroupDescriptionField = "Description";
};

}  // namespace kav
