// Why a user holds a permission, and whom a permission reaches: on one fixture, the panel's
// answers and HasPermission's must agree for every user and permission.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include <kav/core-contract/uKavEffectiveRights.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
struct EffectiveRights : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  void SetUp() override {
    for (const char* u : {"ann", "ben", "cat"}) db.AddUser(u);
    for (const char* g : {"Sales", "Support"}) db.AddGroup(g);
    for (const char* p : {"Edit orders", "View orders", "Approve orders"}) db.AddPermission(p);
    auto* users = m->UserBindary()->UserPermissions();
    auto* groups = m->GroupBindary()->GroupPermissions();
    auto* members = m->GroupBindary()->GroupMembershipBindary();
    users->Grant("ann", "Edit orders");
    groups->Grant("Sales", "Edit orders");
    groups->Grant("Support", "Edit orders");
    groups->Grant("Support", "View orders");
    members->AddMember("ann", "Sales");
    members->AddMember("ann", "Support");
    members->AddMember("ben", "Support");
    // A membership of a group that is gone grants nothing.
    db.Append(kavGroupPermissions, {{"GroupName", "Gone"}, {"Permission", "Approve orders"}});
    db.Append(kavGroupMembership, {{"UserName", "cat"}, {"GroupName", "Gone"}});
  }
  std::vector<std::pair<String, String>> Listed(const std::vector<TkavRoute>& routes) {
    std::vector<std::pair<String, String>> listed;
    for (const TkavRoute& r : routes) listed.emplace_back(r.User + "/" + r.Permission, r.Why());
    return listed;
  }
};
}  // namespace

TEST_F(EffectiveRights, RightsAndHoldersSayWhy) {
  using L = std::vector<std::pair<String, String>>;
  EXPECT_EQ(Listed(RightsOf(m, "ann")), (L{{"ann/Edit orders", "direct; through Sales, Support"},
                                           {"ann/View orders", "through Support"}}));
  EXPECT_EQ(Listed(RightsOf(m, "ben")),
            (L{{"ben/Edit orders", "through Support"}, {"ben/View orders", "through Support"}}));
  EXPECT_EQ(Listed(RightsOf(m, "cat")), L{});
  EXPECT_EQ(Listed(HoldersOf(m, "Edit orders")),
            (L{{"ann/Edit orders", "direct; through Sales, Support"},
               {"ben/Edit orders", "through Support"}}));
  EXPECT_EQ(Listed(HoldersOf(m, "Approve orders")), L{});
}

// Holders are found from the permission's grants and groups, and listed in the users table's
// order whatever the order of the grants that name them.
TEST_F(EffectiveRights, HoldersComeInTheUsersTablesOrder) {
  using L = std::vector<std::pair<String, String>>;
  db.AddUser("dan");
  m->UserBindary()->UserPermissions()->Grant("dan", "View orders");
  m->UserBindary()->UserPermissions()->Grant("cat", "View orders");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("dan", "Support");
  EXPECT_EQ(Listed(HoldersOf(m, "View orders")),
            (L{{"ann/View orders", "through Support"},
               {"ben/View orders", "through Support"},
               {"cat/View orders", "direct"},
               {"dan/View orders", "direct; through Support"}}));
}

// HoldersOf gathers a permission's rows once; on random tables (names that differ only in case,
// grants and memberships naming groups that are gone, users without rows) it must answer as
// RouteOf does user by user, in the users table's order.
TEST(EffectiveRightsRandom, HoldersOfAnswersAsRouteOfForEachUser) {
  std::mt19937 random(39);
  const std::vector<String> users{"ann", "Ann", "ben", "cat", "dan", "eve"};
  const std::vector<String> groups{"Sales", "sales", "Support", "Gone"};  // Gone has no row
  const std::vector<String> permissions{"Edit", "edit", "View", "Approve"};
  auto pick = [&](const std::vector<String>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 12; ++round) {
    TSecurityDatabase db;
    TkavSecurityManager* m = db.Manager();
    std::vector<String> shuffled = users;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    shuffled.pop_back();  // one user named by rows has no row of its own
    for (const String& u : shuffled) db.AddUser(u);
    for (size_t g = 0; g + 1 < groups.size(); ++g) db.AddGroup(groups[g]);
    for (const String& p : permissions) db.AddPermission(p);
    std::set<std::pair<String, String>> grants, groupGrants, memberships;
    for (int i = 0; i < 12; ++i) {
      grants.emplace(pick(users), pick(permissions));
      groupGrants.emplace(pick(groups), pick(permissions));
      memberships.emplace(pick(users), pick(groups));
    }
    auto append = [&](TkavSecurityTable t, const char* a, const char* b,
                      const std::set<std::pair<String, String>>& rows) {
      std::vector<std::pair<String, String>> inRandomOrder(rows.begin(), rows.end());
      std::shuffle(inRandomOrder.begin(), inRandomOrder.end(), random);
      for (const auto& [x, y] : inRandomOrder) db.Append(t, {{a, x}, {b, y}});
    };
    append(kavUserPermissions, "UserName", "Permission", grants);
    append(kavGroupPermissions, "GroupName", "Permission", groupGrants);
    append(kavGroupMembership, "UserName", "GroupName", memberships);
    for (const String& p : permissions) {
      std::vector<std::pair<String, String>> expected, listed;
      for (const String& u : shuffled)
        if (TkavRoute route = RouteOf(m, u, p); route.Held())
          expected.emplace_back(route.User, route.Why());
      for (const TkavRoute& r : HoldersOf(m, p)) listed.emplace_back(r.User, r.Why());
      ASSERT_EQ(listed, expected) << "round " << round << ", " << p;
      // One holder at a time, as a page reads the lines it shows.
      TkavHolderList list = HolderListOf(m, p);
      ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << "round " << round << ", " << p;
      for (int i = list.Count() - 1; i >= 0; --i) {
        TkavRoute route = list.Route(i);
        EXPECT_EQ(std::make_pair(route.User, route.Why()), expected[static_cast<size_t>(i)])
            << "round " << round << ", " << p << ", holder " << i;
      }
    }
  }
}

// A list of holders reads the users as they were when it was made: users renamed, removed and
// added afterwards change none of its lines, while a new list shows them.
TEST_F(EffectiveRights, AHolderListKeepsTheUsersAsTheyWereWhenMade) {
  using L = std::vector<std::pair<String, String>>;
  TkavHolderList list = HolderListOf(m, "Edit orders");
  TDataSet* users = m->UserBindary()->RequireDataSet();
  ASSERT_TRUE(users->Locate("UserName", "ann"));
  users->Edit();
  users->FieldByName("UserName")->SetAsString("anna");
  users->Post();
  ASSERT_TRUE(users->Locate("UserName", "ben"));
  users->Delete();
  db.AddUser("aaron");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("aaron", "Support");
  const L before{{"ann/Edit orders", "direct; through Sales, Support"},
                 {"ben/Edit orders", "through Support"}};
  EXPECT_EQ(Listed(list.Routes()), before);
  EXPECT_EQ(Listed({list.Route(1), list.Route(0)}), (L{before[1], before[0]}));
  EXPECT_EQ(Listed(HoldersOf(m, "Edit orders")), (L{{"aaron/Edit orders", "through Support"}}));
}

TEST_F(EffectiveRights, ThePanelAndHasPermissionAgreeEverywhere) {
  m->GroupBindary()->GroupPermissions()->Grant("Sales", "Approve orders");  // after SetUp too
  for (const char* user : {"ann", "ben", "cat"}) {
    ASSERT_TRUE(m->SignIn(user, "secret"));
    std::vector<TkavRoute> rights = RightsOf(m, user);
    for (const char* p : {"Edit orders", "View orders", "Approve orders"}) {
      bool listed = std::any_of(rights.begin(), rights.end(),
                                [&](const TkavRoute& r) { return r.Permission == p; });
      std::vector<TkavRoute> holders = HoldersOf(m, p);
      bool holds = std::any_of(holders.begin(), holders.end(),
                               [&](const TkavRoute& r) { return r.User == user; });
      EXPECT_EQ(m->HasPermission(p), listed) << user << " " << p;
      EXPECT_EQ(holds, listed) << user << " " << p;
    }
  }
}

// A policy pass asks about all its permissions at once; each answer is HasPermission's, in the
// order asked, a name asked twice or unknown included.
TEST_F(EffectiveRights, HeldPermissionsAnswersAsHasPermissionForEach) {
  const std::vector<String> asked = {"View orders", "Approve orders", "Nothing", "Edit orders",
                                     "View orders"};
  EXPECT_EQ(m->HeldPermissions(asked), std::vector<bool>(asked.size(), false));  // nobody in
  for (const char* user : {"ann", "ben", "cat"}) {
    ASSERT_TRUE(m->SignIn(user, "secret"));
    std::vector<bool> expected;
    for (const String& p : asked) expected.push_back(m->HasPermission(p));
    EXPECT_EQ(m->HeldPermissions(asked), expected) << user;
  }
  ASSERT_TRUE(m->SignIn("ben", "secret"));
  EXPECT_EQ(m->HeldPermissions(asked), (std::vector<bool>{true, false, false, true, true}));
}

// RightsOf gathers the grants once; it must answer as RouteOf does permission by permission,
// also where names differ only in case and where a grant names no permission.
TEST_F(EffectiveRights, RightsOfAnswersAsRouteOfForEachPermission) {
  db.AddPermission("edit orders");
  db.AddGroup("sales");
  db.Append(kavUserPermissions, {{"UserName", "ann"}, {"Permission", "Nowhere"}});
  db.Append(kavUserPermissions, {{"UserName", "Ann"}, {"Permission", "View orders"}});
  db.Append(kavGroupPermissions, {{"GroupName", "sales"}, {"Permission", "edit orders"}});
  db.Append(kavGroupMembership, {{"UserName", "ann"}, {"GroupName", "sales"}});
  for (const char* user : {"ann", "Ann", "ben", "cat", "nobody"}) {
    std::vector<TkavRoute> expected;
    for (const char* p : {"Edit orders", "View orders", "Approve orders", "edit orders"})
      if (TkavRoute route = RouteOf(m, user, p); route.Held()) expected.push_back(route);
    EXPECT_EQ(Listed(RightsOf(m, user)), Listed(expected)) << user;
  }
}

// Group names are compared exactly: "SALES" beside "Sales" is a group of its own, whose grant
// reaches its own members only.
TEST_F(EffectiveRights, GroupsWhoseNamesDifferOnlyInCaseGrantApart) {
  db.AddGroup("SALES");
  m->GroupBindary()->GroupPermissions()->Grant("SALES", "Approve orders");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("cat", "SALES");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("cat", "Sales");
  using L = std::vector<std::pair<String, String>>;
  EXPECT_EQ(Listed(RightsOf(m, "ann")), (L{{"ann/Edit orders", "direct; through Sales, Support"},
                                           {"ann/View orders", "through Support"}}));
  EXPECT_EQ(Listed(RightsOf(m, "cat")),
            (L{{"cat/Edit orders", "through Sales"}, {"cat/Approve orders", "through SALES"}}));
  EXPECT_EQ(Listed(HoldersOf(m, "Approve orders")), (L{{"cat/Approve orders", "through SALES"}}));
  const struct {
    const char* User;
    std::vector<bool> Held;  // Edit, View, Approve orders
  } cases[] = {
      {"ann", {true, true, false}}, {"ben", {true, true, false}}, {"cat", {true, false, true}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(m->SignIn(c.User, "secret"));
    EXPECT_EQ(m->HeldPermissions({"Edit orders", "View orders", "Approve orders"}), c.Held)
        << c.User;
    EXPECT_EQ(m->HasPermission("Approve orders"), c.Held[2]) << c.User;
  }
}

}  // namespace kav
