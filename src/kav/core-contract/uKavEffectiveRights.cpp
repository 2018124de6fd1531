#include <kav/core-contract/uKavEffectiveRights.h>

#include <algorithm>
#include <unordered_map>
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
// The values of `valueField` in the rows whose `keyField` is `key`, with each row's number.
template <class Take>
void EachRowOf(TDataSet* ds, const String& keyField, const String& key, const String& valueField,
               Take&& take) {
  TField* value = ds->FieldByName(valueField);
  for (bool found = ds->Locate(keyField, key); found; found = ds->LocateNext(keyField, key))
    take(value->AsString(), ds->RecNo());
}
}  // namespace

// RouteOf for every user, gathered from the permission's own rows instead of user by user: its
// direct grants; the existing groups granted it and their memberships, each user's groups in the
// order of that user's membership rows, as GroupsOf gives them. Users come in the users table's
// order, found by Locate, so the cost follows the permission's holders, not the number of users.
std::vector<TkavRoute> HoldersOf(TkavSecurityManager* manager, const String& permission) {
  TkavUserAccessBindary* direct = manager->UserBindary()->UserPermissions();
  std::unordered_set<String> directly;
  EachRowOf(direct->RequireDataSet(), direct->PermissionField(), permission,
            direct->UserNameField(), [&](const String& user, int) { directly.insert(user); });

  TkavGroupBindary* groupBindary = manager->GroupBindary();
  TkavGroupAccessBindary* granted = groupBindary->GroupPermissions();
  std::vector<String> grantedGroups;
  EachRowOf(
      granted->RequireDataSet(), granted->PermissionField(), permission, granted->GroupNameField(),
      [&](const String& group, int) {
        if (std::find(grantedGroups.begin(), grantedGroups.end(), group) == grantedGroups.end())
          grantedGroups.push_back(group);
      });
  TDataSet* groupRows = groupBindary->RequireDataSet();
  const String& groupField = groupBindary->GroupNameField();
  std::erase_if(grantedGroups, [&](const String& g) {
    return groupRows->Lookup(groupField, g, groupField).IsNull();
  });
  // By user: (the first membership row, group) of each granted group the user is in.
  std::unordered_map<String, std::vector<std::pair<int, const String*>>> throughGroups;
  TkavGroupMembershipBindary* members = groupBindary->GroupMembershipBindary();
  if (TDataSet* ds = members->DataSet())
    for (const String& group : grantedGroups)
      EachRowOf(ds, members->GroupNameField(), group, members->UserNameField(),
                [&](const String& user, int row) {
                  auto& groups = throughGroups[user];
                  if (groups.empty() || groups.back().second != &group)
                    groups.emplace_back(row, &group);  // rows come in order: the first counts
                });

  TkavUserBindary* users = manager->UserBindary();
  TDataSet* userRows = users->RequireDataSet();
  const String& userField = users->UserNameField();
  std::vector<std::pair<int, String>> ordered;
  auto place = [&](const String& user) {
    for (bool found = userRows->Locate(userField, user); found;
         found = userRows->LocateNext(userField, user))
      ordered.emplace_back(userRows->RecNo(), user);
  };
  for (const String& user : directly) place(user);
  for (const auto& [user, groups] : throughGroups)
    if (!directly.count(user)) place(user);
  std::sort(ordered.begin(), ordered.end());

  std::vector<TkavRoute> holders;
  for (const auto& [row, user] : ordered) {
    TkavRoute route{user, permission, directly.count(user) > 0, {}};
    if (auto found = throughGroups.find(user); found != throughGroups.end()) {
      std::vector<std::pair<int, const String*>> groups = found->second;
      std::sort(groups.begin(), groups.end());
      for (const auto& [first, group] : groups) route.Groups.push_back(*group);
    }
    if (route.Held()) holders.push_back(std::move(route));
  }
  return holders;
}

}  // namespace kav
