#include <gtest/gtest.h>

#include <kav/core-contract/uKavFormPolicy.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
struct FormPolicy : ::testing::Test {
  TSecurityDatabase db;
  TOwned<TComponent> form{new TComponent(nullptr)};
  TkavFormPolicy* policy = new TkavFormPolicy(form.get());
  TkavPermissionBindary* permissions = db.Manager()->PermissionBindary();
  void SetUp() override { policy->SetSecurityManager(db.Manager()); }
};
}  // namespace

TEST_F(FormPolicy, RecordThenLoadInTableOrder) {
  db.AddPermission("EditOrders");
  permissions->RecordPolicy("EditOrders", "btSave,edTotal", "frmOrders", kavPolicyEnable);
  permissions->RecordPolicy("SeeCosts", "", "frmOrders", kavPolicyUnset);  // adds the row
  permissions->RecordPolicy("Elsewhere", "x", "frmOther", kavPolicyShow);
  EXPECT_TRUE(permissions->Locate("SeeCosts"));
  policy->Load("frmOrders");
  TkavPolicy* loaded = policy->Policies();
  ASSERT_EQ(loaded->Count(), 2);
  EXPECT_EQ(loaded->GetItem(0)->GetPolicyName(), "EditOrders");
  EXPECT_EQ(loaded->GetItem(0)->PolicyType(), kavPolicyEnable);
  EXPECT_EQ(loaded->GetItem(0)->Components()->Join("|"), "btSave|edTotal");
  EXPECT_EQ(loaded->GetItem(1)->GetPolicyName(), "SeeCosts");
  EXPECT_EQ(loaded->GetItem(1)->PolicyType(), kavPolicyUnset);
  EXPECT_EQ(loaded->GetItem(1)->Components()->Count(), 0);
  policy->Load("frmorders");  // form names match exactly
  EXPECT_EQ(policy->Policies()->Count(), 0);
}

TEST_F(FormPolicy, ANameStoredForAnotherFormIsNotOverwritten) {
  permissions->RecordPolicy("Shared", "a", "frmOne", kavPolicyShow);
  try {
    permissions->RecordPolicy("Shared", "b", "frmTwo", kavPolicyEnable);
    FAIL();
  } catch (const EkavSecurityError& e) {
    EXPECT_NE(e.Message().find("frmOne"), String::npos);
  }
  policy->Load("frmOne");
  ASSERT_EQ(policy->Policies()->Count(), 1);
  EXPECT_EQ(policy->Policies()->GetItem(0)->Components()->Join(","), "a");
  // Recording it again for its own form updates it.
  permissions->RecordPolicy("Shared", "a,c", "frmOne", kavPolicyReadOnly);
  policy->Load("frmOne");
  EXPECT_EQ(policy->Policies()->GetItem(0)->PolicyType(), kavPolicyReadOnly);
}

TEST_F(FormPolicy, RemoveKeepsThePermissionAndItsGrants) {
  db.AddUser("alice");
  permissions->RecordPolicy("EditOrders", "btSave", "frmOrders", kavPolicyEnable);
  ASSERT_TRUE(db.Manager()->UserBindary()->UserPermissions()->Grant("alice", "EditOrders"));
  policy->Remove("frmOther", "EditOrders");  // not its form: nothing happens
  policy->Load("frmOrders");
  EXPECT_EQ(policy->Policies()->Count(), 1);
  policy->Remove("frmOrders", "EditOrders");
  policy->Load("frmOrders");
  EXPECT_EQ(policy->Policies()->Count(), 0);
  ASSERT_TRUE(permissions->Locate("EditOrders"));
  EXPECT_TRUE(db.Table(kavPermissions)->FieldByName("FormName")->IsNull());
  EXPECT_EQ(db.Count(kavUserPermissions), 1);
}

TEST_F(FormPolicy, LoadOpensAClosedTableAndClosesItAgain) {
  permissions->RecordPolicy("P", "x", "frm", kavPolicyShow);
  db.Table(kavPermissions)->Close();
  policy->Load("frm");
  EXPECT_EQ(policy->Policies()->Count(), 1);
  EXPECT_FALSE(db.Table(kavPermissions)->Active());
}

TEST_F(FormPolicy, SecurityManagerClearedWhenDestroyed) {
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* manager = new TkavSecurityManager(module.get());
  policy->SetSecurityManager(manager);
  module.reset();
  EXPECT_EQ(policy->GetSecurityManager(), nullptr);
  EXPECT_THROW(policy->Load("frm"), EkavSecurityError);
}

}  // namespace kav
