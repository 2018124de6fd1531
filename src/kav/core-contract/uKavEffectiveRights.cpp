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
// The users named by grants of `permission` or by memberships of groups granted it.
std::unordered_set<String> Candidates(TkavSecurityManager* manager, const String& permission) {
  std::unordered_set<String> users;
  auto collect = [&](TDataSet* ds, const String& keyField, const String& key,
                     const String& valueField, auto&& take) {
    TField* value = ds->FieldByName(valueField);
    for (bool found = ds->Locate(keyField, key); found; found = ds->LocateNext(keyField, key))
      take(value->AsString());
  };
  TkavUserAccessBindary* direct = manager->UserBindary()->UserPermissions();
  collect(direct->RequireDataSet(), direct->PermissionField(), permission, direct->UserNameField(),
          [&](const String& user) { users.insert(user); });
  TkavGroupAccessBindary* granted = manager->GroupBindary()->GroupPermissions();
  std::vector<String> groups;
  collect(granted->RequireDataSet(), granted->PermissionField(), permission,
          granted->GroupNameField(), [&](const String& group) { groups.push_back(group); });
  TkavGroupMembershipBindary* members = manager->GroupBindary()->GroupMembershipBindary();
  for (const String& group : groups)
    collect(members->RequireDataSet(), members->GroupNameField(), group, members->UserNameField(),
            [&](const String& user) { users.insert(user); });
  return users;
}
}  // namespace

// The candidates' rows are found by Locate and put in the users table's order, so the cost
// follows the permission's grants and groups, not the number of users.
std::vector<TkavRoute> HoldersOf(TkavSecurityManager* manager, const String& permission) {
  std::unordered_set<String> candidates = Candidates(manager, permission);
  TkavUserBindary* users = manager->UserBindary();
  TDataSet* ds = users->RequireDataSet();
  const String& field = users->UserNameField();
  std::vector<std::pair<int, const String*>> ordered;
  for (const String& user : candidates)
    for (bool found = ds->Locate(field, user); found; found = ds->LocateNext(field, user))
      ordered.emplace_back(ds->RecNo(), &user);
  std::sort(ordered.begin(), ordered.end());
  std::vector<TkavRoute> holders;
  for (const auto& [row, user] : ordered) {
    TkavRoute route = RouteOf(manager, *user, permission);
    if (route.Held()) holders.push_back(std::move(route));
  }
  return holders;
}

}  // namespace kav
