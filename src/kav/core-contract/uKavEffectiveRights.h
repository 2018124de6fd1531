// How a user comes to hold a permission: directly, through groups, or both. HasPermission
// decides with RouteOf, and the administration page explains with it, so the two cannot
// disagree.
#pragma once

#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

struct TkavRoute {
  String User, Permission;
  bool Direct = false;
  std::vector<String> Groups;  // the existing groups of the user that are granted it
  bool Held() const { return Direct || !Groups.empty(); }
  // "direct", "through Sales, Support" or "direct; through Sales".
  String Why() const;
};

// The existing groups `user` is a member of, in the membership table's order, each once.
std::vector<String> GroupsOf(TkavSecurityManager* manager, const String& user);
// Whether and how `user` holds `permission` by the tables (enabled or not).
TkavRoute RouteOf(TkavSecurityManager* manager, const String& user, const String& permission);
// Every permission of the permissions table that `user` holds, in that table's order.
std::vector<TkavRoute> RightsOf(TkavSecurityManager* manager, const String& user);
// Every user holding `permission`, directly or through a group, in the users table's order.
std::vector<TkavRoute> HoldersOf(TkavSecurityManager* manager, const String& permission);

}  // namespace kav
