#include <kav/core-contract/uKavEffectiveRights.h>

#include <algorithm>
#include <unordered_set>

namespace kav {

String TkavRoute::Why() const {
  String why = Direct ? "direct" : "";
  if (Groups.empty()) return why;
  if (Direct) why += "; ";
  why += "through ";
  for (size_t i = 0; i < Groups.size(); ++i) why += (i ? ", " : "") + Groups[i];
  return why;
}

std::vector<String> GroupsOf(TkavSecurityManager* manager, const String& user) {
  TkavGroupBindary* groupBindary = manager->GroupBindary();
  TkavGroupMembershipBindary* members = groupBindary->GroupMembershipBindary();
  TDataSet* ds = members->DataSet();
  std::vector<String> groups;
  if (!ds) return groups;
  const String& userField = members->UserNameField();
  TField* group = ds->FieldByName(members->GroupNameField());
  for (bool found = ds->Locate(userField, user); found; found = ds->LocateNext(userField, user))
    if (std::find(groups.begin(), groups.end(), group->AsString()) == groups.end())
      groups.push_back(group->AsString());
  if (groups.empty()) return groups;
  TDataSet* groupRows = groupBindary->RequireDataSet();
  const String& groupField = groupBindary->GroupNameField();
  std::erase_if(groups, [&](const String& g) {
    return groupRows->Lookup(groupField, g, groupField).IsNull();
  });
  return groups;
}

TkavRoute RouteOf(TkavSecurityManager* manager, const String& user, const String& permission) {
  TkavRoute route{user, permission, false, {}};
  route.Direct = manager->UserBindary()->UserPermissions()->Locate(VarArrayOf({user, permission}));
  for (const String& group : GroupsOf(manager, user))
    if (manager->GroupBindary()->GroupPermissions()->Locate(VarArrayOf({group, permission})))
      route.Groups.push_back(group);
  return route;
}

namespace {
// The values of `valueField` in the rows whose `keyField` is `key`.
std::unordered_set<String> ValuesFor(TDataSet* ds, const String& keyField, const String& key,
                                     const String& valueField) {
  std::unordered_set<String> values;
  TField* value = ds->FieldByName(valueField);
  for (bool found = ds->Locate(keyField, key); found; found = ds->LocateNext(keyField, key))
    values.insert(value->AsString());
  return values;
}
}  // namespace

// RouteOf for each permission, with the user's grants and groups looked up once instead of once
// per permission: the administration page lists them at every answer.
std::vector<TkavRoute> RightsOf(TkavSecurityManager* manager, const String& user) {
  TkavUserAccessBindary* direct = manager->UserBindary()->UserPermissions();
  std::unordered_set<String> held =
      ValuesFor(direct->RequireDataSet(), direct->UserNameField(), user, direct->PermissionField());
  TkavGroupAccessBindary* granted = manager->GroupBindary()->GroupPermissions();
  std::vector<std::pair<String, std::unordered_set<String>>> groups;
  for (const String& group : GroupsOf(manager, user))
    groups.emplace_back(group, ValuesFor(granted->RequireDataSet(), granted->GroupNameField(),
                                         group, granted->PermissionField()));
  TkavPermissionBindary* permissions = manager->PermissionBindary();
  TDataSet* ds = permissions->RequireDataSet();
  TField* name = ds->FieldByName(permissions->PermissionNameField());
  std::vector<TkavRoute> rights;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    TkavRoute route{user, name->AsString(), false, {}};
    route.Direct = held.count(route.Permission) > 0;
    for (const auto& [group, groupHeld] : groups)
      if (groupHeld.count(route.Permission)) route.Groups.push_back(group);
    if (route.Held()) rights.push_back(std::move(route));
  }
  return rights;
}

namespace {
// One way a user holds the permission: a row of their direct grants (no group) or of their
// membership of a group granted it, placed by the user's row in the users table.
struct THolding {
  int UserRow = 0;
  int LinkRow = 0;  // the grant's or the membership's row, which orders a user's groups
  int Group = -1;   // an index into the granted groups; -1 for a direct grant
};

// Each row of `links` whose `keyField` is `key`, placed at its `userField` user's rows (none for
// a user the users table lacks).
void PlaceLinks(TDataSet* links, const String& keyField, const String& key, const String& userField,
                TDataSet* users, const String& usersKey, int group,
                std::vector<THolding>& holdings) {
  TField* user = links->FieldByName(userField);
  std::vector<int> linkRows = links->MatchingRows(keyField, key);
  for (auto [link, userRow] : users->MatchingRowsOfEach(usersKey, *links, user, linkRows))
    holdings.push_back({userRow, linkRows[link], group});
}
}  // namespace

// RouteOf for every user, gathered from the permission's own rows instead of user by user: its
// direct grants; the existing groups granted it and their memberships, each user's groups in the
// order of that user's membership rows, as GroupsOf gives them. Each row is placed by the row
// its user name finds in the users table, which the link tables keep, so the cost follows the
// holders, not the number of users.
TkavHolderList HolderListOf(TkavSecurityManager* manager, const String& permission) {
  TkavHolderList list;
  list.FPermission = permission;
  TkavUserBindary* users = manager->UserBindary();
  TDataSet* userRows = users->RequireDataSet();
  const String& userField = users->UserNameField();
  std::vector<THolding> holdings;
  TkavUserAccessBindary* direct = users->UserPermissions();
  PlaceLinks(direct->RequireDataSet(), direct->PermissionField(), permission,
             direct->UserNameField(), userRows, userField, -1, holdings);

  TkavGroupBindary* groupBindary = manager->GroupBindary();
  TkavGroupAccessBindary* granted = groupBindary->GroupPermissions();
  TDataSet* grants = granted->RequireDataSet();
  TField* grantedGroup = grants->FieldByName(granted->GroupNameField());
  std::vector<String>& grantedGroups = list.FGroups;
  for (int row : grants->MatchingRows(granted->PermissionField(), permission)) {
    String group = grants->ValueAt(row, grantedGroup).AsString();
    if (std::find(grantedGroups.begin(), grantedGroups.end(), group) == grantedGroups.end())
      grantedGroups.push_back(std::move(group));
  }
  TDataSet* groupRows = groupBindary->RequireDataSet();
  const String& groupField = groupBindary->GroupNameField();
  std::erase_if(grantedGroups, [&](const String& g) {
    return groupRows->Lookup(groupField, g, groupField).IsNull();
  });
  TkavGroupMembershipBindary* members = groupBindary->GroupMembershipBindary();
  if (TDataSet* ds = members->DataSet())
    for (size_t group = 0; group < grantedGroups.size(); ++group)
      PlaceLinks(ds, members->GroupNameField(), grantedGroups[group], members->UserNameField(),
                 userRows, userField, static_cast<int>(group), holdings);

  // By user row; a user's direct grants first, then their memberships in row order.
  std::sort(holdings.begin(), holdings.end(), [](const THolding& a, const THolding& b) {
    if (a.UserRow != b.UserRow) return a.UserRow < b.UserRow;
    if ((a.Group < 0) != (b.Group < 0)) return a.Group < 0;
    return a.LinkRow < b.LinkRow;
  });
  for (size_t i = 0; i < holdings.size();) {
    TkavHolderList::THolder holder{holdings[i].UserRow, false,
                                   static_cast<int>(list.FHolderGroups.size()), 0};
    for (; i < holdings.size() && holdings[i].UserRow == holder.UserRow; ++i) {
      const int group = holdings[i].Group;
      if (group < 0) {
        holder.Direct = true;
        continue;
      }
      auto first = list.FHolderGroups.begin() + holder.FirstGroup;
      if (std::find(first, list.FHolderGroups.end(), group) == list.FHolderGroups.end()) {
        list.FHolderGroups.push_back(group);
        ++holder.GroupCount;
      }
    }
    list.FHolders.push_back(holder);
  }
  list.FUsers = userRows->RowsSnapshot();
  list.FNameField = userRows->FieldByName(userField)->Index();
  return list;
}

TkavRoute TkavHolderList::RouteWithName(const THolder& holder, String user) const {
  TkavRoute route{std::move(user), FPermission, holder.Direct, {}};
  for (int i = 0; i < holder.GroupCount; ++i)
    route.Groups.push_back(FGroups[static_cast<size_t>(FHolderGroups[holder.FirstGroup + i])]);
  return route;
}

TkavRoute TkavHolderList::Route(int index) const {
  const THolder& holder = FHolders.at(static_cast<size_t>(index));
  return RouteWithName(holder, FUsers->Value(holder.UserRow, FNameField).AsString());
}

// The holders' rows are spread over the users table: read together, they cost one wait for
// memory instead of one each.
std::vector<TkavRoute> TkavHolderList::Routes() const {
  std::vector<int> rows;
  rows.reserve(FHolders.size());
  for (const THolder& holder : FHolders) rows.push_back(holder.UserRow);
  std::vector<Variant> names = FUsers ? FUsers->Values(rows, FNameField) : std::vector<Variant>{};
  std::vector<TkavRoute> routes;
  routes.reserve(FHolders.size());
  for (size_t i = 0; i < FHolders.size(); ++i)
    routes.push_back(RouteWithName(FHolders[i], names[i].AsString()));
  return routes;
}

std::vector<TkavRoute> HoldersOf(TkavSecurityManager* manager, const String& permission) {
  return HolderListOf(manager, permission).Routes();
}

}  // namespace kav
