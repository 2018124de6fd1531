#include <gtest/gtest.h>

#include <kav/platform/rtl/TypInfo.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>

namespace kav {

namespace {
struct Dialogs : ::testing::Test {
  void SetUp() override { InitializePackage(); }
  TOwned<TComponent> form{new TComponent(nullptr)};
};
}  // namespace

TEST_F(Dialogs, NewComponentsCarryTheirDefaults) {
  auto* sec = new TkavIWSecurityDlg(form.get());
  EXPECT_TRUE(sec->ShowGroups());
  for (bool on : {sec->CanAddUser(), sec->CanDeleteUser(), sec->CanEditUser(), sec->CanAddGroup(),
                  sec->CanDeleteGroup(), sec->CanEditGroup()})
    EXPECT_TRUE(on);
  EXPECT_EQ(sec->FormCaption(), "Security Settings");
  EXPECT_EQ(sec->UsersCaption(), "Users");
  EXPECT_EQ(sec->GroupsCaption(), "Groups");
  EXPECT_EQ(sec->MembershipCaption(), "Membership");

  auto* pw = new TkavIWChangePasswordDlg(form.get());
  EXPECT_EQ(pw->TitleCaption(), "Change Password");
  EXPECT_EQ(pw->CurrentPasswordCaption(), "Current password:");
  EXPECT_EQ(pw->NewPasswordCaption(), "New password:");
  EXPECT_EQ(pw->ConfirmPasswordCaption(), "Confirm password");
  EXPECT_EQ(pw->OKButtonCaption(), "OK");
  EXPECT_EQ(pw->CancelButtonCaption(), "Cancel");

  auto* fp = new TkavIWFormPolicyDlg(form.get());
  EXPECT_EQ(fp->FormName(), "");
  EXPECT_EQ(fp->IgnoreList()->Count(), 0);
  EXPECT_EQ(fp->IgnoreList()->GetOwner(), fp);
  // None of the three publishes Enabled, Visible or ReadOnly, so none is a policy target.
  for (TComponent* c : std::initializer_list<TComponent*>{sec, pw, fp})
    for (const char* p : {"Enabled", "Visible", "ReadOnly"})
      EXPECT_FALSE(c->ClassType()->PublishesProperty(p)) << c->ClassName();
}

TEST_F(Dialogs, ReferencesClearedWhenTheTargetGoesWhereverItLives) {
  TOwned<TComponent> dataModule(new TComponent(nullptr));
  auto* managerHere = new TkavSecurityManager(form.get());
  auto* managerThere = new TkavSecurityManager(dataModule.get());
  auto* other = new TkavSecurityManager(form.get());
  auto* sec = new TkavIWSecurityDlg(form.get());
  auto* pw = new TkavIWChangePasswordDlg(form.get());
  sec->SetSecurityManager(managerHere);
  pw->SetSecurityManager(managerThere);
  other->Free();  // another component leaves them alone
  EXPECT_EQ(sec->SecurityManager(), managerHere);
  managerHere->Free();
  dataModule.reset();
  EXPECT_EQ(sec->SecurityManager(), nullptr);
  EXPECT_EQ(pw->SecurityManager(), nullptr);

  TOwned<TComponent> policyForm(new TComponent(nullptr));
  auto* policy = new TkavFormPolicy(policyForm.get());
  auto* fp = new TkavIWFormPolicyDlg(form.get());
  fp->SetFormPolicy(policy);
  policyForm.reset();
  EXPECT_EQ(fp->FormPolicy(), nullptr);
}

TEST_F(Dialogs, TriggersReportTheDialogAsSender) {
  auto* sec = new TkavIWSecurityDlg(form.get());
  TObject* sender = nullptr;
  String name;
  sec->OnUserDeleted().Set([&](TObject* s, const String& n) { sender = s, name = n; });
  sec->TriggerUserDeleted(form.get(), "bob");
  EXPECT_EQ(sender, sec);
  EXPECT_EQ(name, "bob");
  sec->TriggerGroupAdded(form.get(), "Staff");  // an empty event does nothing
}

}  // namespace kav
