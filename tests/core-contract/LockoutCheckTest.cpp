// Whether a permission would still be held after a removal: the same rules as HasPermission
// (an existing, enabled user; directly or through an existing group).
#include <gtest/gtest.h>

#include <kav/core-contract/uKavLockoutCheck.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
const char* const kAdmin = "Security administration";

struct Lockout : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  void SetUp() override {
    for (const char* p : {kAdmin, "Reports", "Audit"}) db.AddPermission(p);
    for (const char* g : {"Admins", "Staff", "Empty"}) db.AddGroup(g);
    db.AddUser("off", "pw", false);
    db.AddUser("plain");
    m->UserBindary()->UserPermissions()->Grant("off", kAdmin);  // disabled: holds nothing
    m->GroupBindary()->GroupPermissions()->Grant("Empty", kAdmin);
    m->GroupBindary()->GroupMembershipBindary()->AddMember("plain", "Staff");
    // A grant to a group that is gone, with a member: not a holding either.
    db.Append(kavGroupPermissions, {{"GroupName", "Ghost"}, {"Permission", kAdmin}});
    db.Append(kavGroupMembership, {{"UserName", "plain"}, {"GroupName", "Ghost"}});
  }
};
}  // namespace

TEST_F(Lockout, TheOnlyDirectHolder) {
  db.AddUser("ann");
  m->UserBindary()->UserPermissions()->Grant("ann", kAdmin);
  m->UserBindary()->UserPermissions()->Grant("ann", "Reports");
  struct {
    const char* what;
    TkavRemoval removal;
    bool held;
  } cases[] = {
      {"nothing", {}, true},
      {"ann deleted", TkavRemoval::OfUser("ann"), false},
      {"ann's grant revoked", TkavRemoval::OfUserGrant("ann", kAdmin), false},
      {"ann's other grant revoked", TkavRemoval::OfUserGrant("ann", "Reports"), true},
      {"the disabled holder deleted", TkavRemoval::OfUser("off"), true},
      {"another user deleted", TkavRemoval::OfUser("plain"), true},
      {"the empty group deleted", TkavRemoval::OfGroup("Empty"), true},
  };
  for (auto& c : cases) EXPECT_EQ(HeldAfter(m, kAdmin, c.removal), c.held) << c.what;
}

TEST_F(Lockout, TheOnlyHolderThroughAGroup) {
  db.AddUser("bob");
  m->GroupBindary()->GroupPermissions()->Grant("Admins", kAdmin);
  m->GroupBindary()->GroupMembershipBindary()->AddMember("bob", "Admins");
  m->GroupBindary()->GroupMembershipBindary()->AddMember("bob", "Staff");
  struct {
    const char* what;
    TkavRemoval removal;
    bool held;
  } cases[] = {
      {"nothing", {}, true},
      {"bob deleted", TkavRemoval::OfUser("bob"), false},
      {"the group deleted", TkavRemoval::OfGroup("Admins"), false},
      {"the group's grant revoked", TkavRemoval::OfGroupGrant("Admins", kAdmin), false},
      {"the group's other grant revoked", TkavRemoval::OfGroupGrant("Admins", "Reports"), true},
      {"bob leaves the group", TkavRemoval::OfMembership("bob", "Admins"), false},
      {"bob leaves another group", TkavRemoval::OfMembership("bob", "Staff"), true},
      {"another member leaves", TkavRemoval::OfMembership("plain", "Admins"), true},
  };
  for (auto& c : cases) EXPECT_EQ(HeldAfter(m, kAdmin, c.removal), c.held) << c.what;
}

// With nothing removed, somebody holds it exactly when one of the users' HasPermission says so.
TEST_F(Lockout, NothingRemovedAgreesWithHasPermission) {
  db.AddUser("ann");
  m->UserBindary()->UserPermissions()->Grant("ann", "Reports");
  m->GroupBindary()->GroupPermissions()->Grant("Staff", "Audit");
  for (const char* p : {kAdmin, "Reports", "Audit", "Unknown"}) {
    bool anybody = false;
    for (const char* user : {"ann", "plain"}) {
      ASSERT_TRUE(m->SignIn(user, "secret"));
      anybody = anybody || m->HasPermission(p);
    }
    EXPECT_EQ(HeldAfter(m, p, {}), anybody) << p;
  }
}

TEST_F(Lockout, RefuseLockoutNamesThePermissionAndPassesOtherwise) {
  db.AddUser("ann");
  m->UserBindary()->UserPermissions()->Grant("ann", kAdmin);
  // One that nobody holds already does not stop anything.
  EXPECT_NO_THROW(RefuseLockout(m, {kAdmin, "Reports"}, TkavRemoval::OfUser("plain")));
  EXPECT_NO_THROW(RefuseLockout(m, {"Reports"}, TkavRemoval::OfUser("ann")));
  try {
    RefuseLockout(m, {"Reports", kAdmin}, TkavRemoval::OfUser("ann"));
    ADD_FAILURE() << "not refused";
  } catch (const EkavSecurityError& e) {
    EXPECT_EQ(String(e.what()),
              "Refused: nobody would hold \"Security administration\" any more. Nothing was "
              "changed.");
  }
}

}  // namespace kav
