// TkavRemoval and RefuseLockout: before the administration page takes rows away, whether
// somebody would still hold each protected permission afterwards. Holding means what
// HasPermission means: a user who exists and is enabled, with the grant directly or through a
// group that exists.
#pragma once

#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

// The rows one action of the page takes away; empty names take away nothing.
struct TkavRemoval {
  String DeletedUser;
  String DeletedGroup;
  String RevokedUser, RevokedUserPermission;
  String RevokedGroup, RevokedGroupPermission;
  String LeavingUser, LeftGroup;

  static TkavRemoval OfUser(const String& user);
  static TkavRemoval OfGroup(const String& group);
  static TkavRemoval OfUserGrant(const String& user, const String& permission);
  static TkavRemoval OfGroupGrant(const String& group, const String& permission);
  static TkavRemoval OfMembership(const String& user, const String& group);
};

// Whether an enabled, existing user would still hold `permission` once `removal` is done.
bool HeldAfter(TkavSecurityManager* manager, const String& permission, const TkavRemoval& removal);

// Raises EkavSecurityError naming the first of `permissions` that is held now and that nobody
// would hold after `removal`. One nobody holds already stops nothing.
void RefuseLockout(TkavSecurityManager* manager, const std::vector<String>& permissions,
                   const TkavRemoval& removal);

}  // namespace kav
