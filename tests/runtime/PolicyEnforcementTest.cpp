// Stored form policies governing a web form for the signed-in user, request by request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include "HostForm.h"

namespace kav {

namespace {
class TGovernedForm : public TIWAppForm {
 public:
  KAV_CLASS(TGovernedForm, TIWAppForm)

  explicit TGovernedForm(TComponent* owner) : TIWAppForm(owner) {
    SetName("GovernedForm");
    Policy = new TkavFormPolicy(this);
    btSave = Add<TIWButton>("btSave");
    btSave->OnClick().Set([this](TObject*) { ++Saves; });
    edNote = Add<TIWEdit>("edNote");
    lbInfo = Add<TIWLabel>("lbInfo");
    btOff = Add<TIWButton>("btOff");
    btOff->SetEnabled(false);  // the form's own state
  }
  template <class T>
  T* Add(const char* name) {
    T* control = new T(this);
    control->SetName(name);
    return control;
  }
  TkavFormPolicy* Policy;
  TIWButton* btSave;
  TIWEdit* edNote;
  TIWLabel* lbInfo;
  TIWButton* btOff;
  int Saves = 0;
};

struct Policies : ::testing::Test, TPageFixture {
  void SetUp() override {
    RegisterClass<TGovernedForm>();
    db.AddUser("ann", "pw");
    db.AddGroup("Clerks");
    for (const char* p : {"Save", "SeeInfo", "Write", "Custom", "Never"}) db.AddPermission(p);
    TkavPermissionBindary* permissions = db.Manager()->PermissionBindary();
    permissions->RecordPolicy("Save", "btSave,btOff,gone", "GovernedForm", kavPolicyEnable);
    permissions->RecordPolicy("SeeInfo", "lbInfo", "GovernedForm", kavPolicyShow);
    permissions->RecordPolicy("Write", "edNote,btSave", "GovernedForm", kavPolicyReadOnly);
    permissions->RecordPolicy("Custom", "lbInfo", "GovernedForm", kavPolicyCustom);
    permissions->RecordPolicy("Never", "edNote", "GovernedForm", kavPolicyUnset);
    client.Perform([&] {
      form = TIWAppForm::Create<TGovernedForm>();
      form->Policy->SetSecurityManager(db.Manager());
      form->Policy->OnCustomAction().Set(
          [&](TObject*, const String& policy, TComponent* c, bool allowed) {
            actions.push_back(policy + ":" + c->Name() + (allowed ? "+" : "-"));
          });
      form->Show();
    });
  }
  void Grant(const char* permission) {
    ASSERT_TRUE(db.Manager()->UserBindary()->UserPermissions()->Grant("ann", permission));
  }
  TGovernedForm* form = nullptr;
  std::vector<String> actions;
};
}  // namespace

TEST_F(Policies, NotAllowedUsersMeetEachKindOfRestriction) {
  ASSERT_TRUE(db.Manager()->SignIn("ann", "pw"));
  client.Reload();
  EXPECT_FALSE(form->btSave->IsEnabled());
  EXPECT_FALSE(form->lbInfo->IsVisible());
  EXPECT_TRUE(form->edNote->IsReadOnly());
  EXPECT_TRUE(form->edNote->IsEnabled());  // read-only, not disabled
  EXPECT_TRUE(form->btSave->Enabled());    // the form's own state is untouched
  EXPECT_THAT(actions, ::testing::Contains("Custom:lbInfo-"));
  EXPECT_GE(client.Click("btSave"), 400);
  EXPECT_EQ(form->Saves, 0);
}

TEST_F(Policies, AllowedUsersGetTheirControlsBackAtTheNextRequest) {
  ASSERT_TRUE(db.Manager()->SignIn("ann", "pw"));
  client.Reload();
  Grant("Save");
  Grant("SeeInfo");
  Grant("Custom");
  Grant("Write");
  // The grant holds from this request on, before the page is rendered again.
  EXPECT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(form->Saves, 1);
  EXPECT_TRUE(form->lbInfo->IsVisible());
  EXPECT_FALSE(form->edNote->IsReadOnly());
  EXPECT_FALSE(form->btOff->IsEnabled());  // disabled by the form itself, it stays so
  EXPECT_EQ(actions.back(), "Custom:lbInfo+");
  // And a revoke holds from the next request.
  ASSERT_TRUE(db.Manager()->UserBindary()->UserPermissions()->Revoke("ann", "Save"));
  EXPECT_GE(client.Click("btSave"), 400);
  EXPECT_EQ(form->Saves, 1);
}

TEST_F(Policies, ThroughAGroupAndNobodySignedIn) {
  client.Reload();
  EXPECT_FALSE(form->btSave->IsEnabled());  // nobody signed in: nobody is allowed
  ASSERT_TRUE(db.Manager()->GroupBindary()->GroupPermissions()->Grant("Clerks", "Save"));
  ASSERT_TRUE(db.Manager()->GroupBindary()->GroupMembershipBindary()->AddMember("ann", "Clerks"));
  ASSERT_TRUE(db.Manager()->SignIn("ann", "pw"));
  Grant("Write");  // btSave is also under the readonly policy: a button has no ReadOnly
  EXPECT_EQ(client.Click("btSave"), 200);
  // The unchosen type 255 over edNote has no effect.
  EXPECT_FALSE(form->edNote->IsReadOnly());
  EXPECT_TRUE(form->edNote->IsEnabled());
}

}  // namespace kav
