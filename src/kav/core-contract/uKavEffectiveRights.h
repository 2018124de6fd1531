// How a user comes to hold a permission: directly, through groups, or both. HasPermission
// decides with RouteOf, and the administration page explains with it, so the two cannot
// disagree.
#pragma once

#include <memory>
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

// HoldersOf's answer with each holder's name and route made only when asked for, so that a page
// showing a few lines of thousands reads only those. The users' rows are read as they were when
// the list was made, whatever is written afterwards.
class TkavHolderList {
 public:
  int Count() const { return static_cast<int>(FHolders.size()); }
  TkavRoute Route(int index) const;
  // Every route, the names read in one pass.
  std::vector<TkavRoute> Routes() const;

 private:
  friend TkavHolderList HolderListOf(TkavSecurityManager* manager, const String& permission);
  struct THolder {
    int UserRow = 0;
    bool Direct = false;
    int FirstGroup = 0, GroupCount = 0;  // in FHolderGroups
  };
  TkavRoute RouteWithName(const THolder& holder, String user) const;

  String FPermission;
  std::shared_ptr<const TRowSet> FUsers;
  int FNameField = 0;
  std::vector<String> FGroups;     // the existing groups granted the permission
  std::vector<THolder> FHolders;   // in the users table's order
  std::vector<int> FHolderGroups;  // indexes into FGroups, each holder's in membership order
};

TkavHolderList HolderListOf(TkavSecurityManager* manager, const String& permission);

}  // namespace kav
