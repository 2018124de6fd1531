#include <gtest/gtest.h>

#include <kav/core-contract/ufrmPermissionsDlg.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
// "Table(row|row)" for each table node.
String Outline(const TTreeView* tree) {
  String out;
  const TTreeNodes& items = tree->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    const TTreeNode* table = items.TopLevelItem(i);
    out += (i ? " " : "") + table->Text() + "(";
    for (int j = 0; j < table->Count(); ++j) out += (j ? "|" : "") + table->Item(j)->Text();
    out += ")";
  }
  return out;
}
}  // namespace

TEST(PermissionsDlg, ShowsTheKeyColumnsOfTheSixTablesAndNoPasswords) {
  TSecurityDatabase db;
  db.AddUser("alice", "secret");
  db.AddGroup("staff");
  db.AddPermission("EditOrders");
  db.Append(kavUsers, {{"UserName", "bob"}, {"FullName", "Bob Stone"}});
  TkavSecurityManager* manager = db.Manager();
  ASSERT_TRUE(manager->UserBindary()->UserPermissions()->Grant("alice", "EditOrders"));
  ASSERT_TRUE(manager->GroupBindary()->GroupPermissions()->Grant("staff", "EditOrders"));
  ASSERT_TRUE(manager->GroupBindary()->GroupMembershipBindary()->AddMember("bob", "staff"));
  db.Table(kavGroups)->Close();  // shown, without rows

  TOwned<TfrmPermissionsDlg> dialog(new TfrmPermissionsDlg(nullptr));
  dialog->SetSecurityManager(manager);
  EXPECT_EQ(Outline(dialog->tvTables()),
            "UserBindary(alice|bob, Bob Stone) UserBindary.UserPermissions(alice, EditOrders) "
            "GroupBindary() GroupBindary.GroupPermissions(staff, EditOrders) "
            "GroupBindary.GroupMembershipBindary(bob, staff) PermissionBindary(EditOrders)");
}

TEST(PermissionsDlg, ForgetsAManagerThatIsDestroyed) {
  TSecurityDatabase db;
  TOwned<TfrmPermissionsDlg> dialog(new TfrmPermissionsDlg(nullptr));
  {
    TOwned<TkavSQLiteSecurity> other(db.Open(nullptr));
    dialog->SetSecurityManager(other->SecurityManager());
    EXPECT_EQ(dialog->tvTables()->Items().TopLevelCount(), 6);
  }
  EXPECT_EQ(dialog->SecurityManager(), nullptr);
  EXPECT_EQ(dialog->tvTables()->Items().Count(), 0);
}

}  // namespace kav
