#include <tuple>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Resources.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
// One registration as "kind type class.property editor", or "palette page: classes".
String Describe(const TRegistration& r) {
  switch (r.Kind) {
    case rkComponents: {
      String classes;
      for (const TClassInfo* c : r.ComponentClasses)
        classes += (classes.empty() ? "" : ",") + c->Name();
      return "palette " + r.Page + ": " + classes;
    }
    case rkComponentEditor:
      return "component " + r.ComponentClass->Name() + " " + r.EditorClass->Name();
    case rkPropertyEditor:
      return "property " + r.PropertyType + " " + r.ComponentClass->Name() + "." + r.PropertyName +
             " " + r.EditorClass->Name();
  }
  return String();
}

class TDerivedManager : public TkavSecurityManager {
 public:
  KAV_CLASS(TDerivedManager, TkavSecurityManager)
  using TkavSecurityManager::TkavSecurityManager;
};
class TDerivedFormPolicy : public TkavFormPolicy {
 public:
  KAV_CLASS(TDerivedFormPolicy, TkavFormPolicy)
  using TkavFormPolicy::TkavFormPolicy;
};

// A bindary-like class publishing a field name that no registration names.
class TOtherBindary : public TPersistent {
 public:
  KAV_CLASS(TOtherBindary, TPersistent)
  const String& UserNameField() const { return FField; }
  void SetUserNameField(const String& v) { FField = v; }

 private:
  String FField;
};

uint32_t LittleEndian(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}
}  // namespace

TEST_F(DesignPackage, RegisterMakesTheTwentySevenRegistrationsInOrder) {
  const char* const expected[] = {
      "component TkavFormPolicy TkavFormPolicyEditor",
      "component TkavSecurityManager TkavSecManEditor",
      "property TkavPolicy TkavFormPolicy.Policies TkavIWFormPolicyProperty",
      "property string TkavSecurityManager.Version TVersionEditor",
      "property string TkavFormPolicy.Version TVersionEditor",
      "property string TkavAccessBindary.PermissionField TkavDataFieldProperty",
      "property string TkavPermissionBindary.ItemField TkavDataFieldProperty",
      "property string TkavPermissionBindary.ActionField TkavDataFieldProperty",
      "property string TkavPermissionBindary.FormNameField TkavDataFieldProperty",
      "property string TkavUserAccessBindary.UserNameField TkavDataFieldProperty",
      "property string TkavGroupAccessBindary.GroupNameField TkavDataFieldProperty",
      "property string TkavGroupMembershipBindary.UserNameField TkavDataFieldProperty",
      "property string TkavGroupMembershipBindary.GroupNameField TkavDataFieldProperty",
      "property string TkavUserBindary.UserNameField TkavDataFieldProperty",
      "property string TkavUserBindary.FullNameField TkavDataFieldProperty",
      "property string TkavUserBindary.PasswordField TkavDataFieldProperty",
      "property string TkavUserBindary.AccessCountField TkavDataFieldProperty",
      "property string TkavUserBindary.CreatedDateField TkavDataFieldProperty",
      "property string TkavUserBindary.EnabledField TkavDataFieldProperty",
      "property string TkavUserBindary.LastAccessField TkavDataFieldProperty",
      "property string TkavUserBindary.LastAccessTimeField TkavDataFieldProperty",
      "property string TkavUserBindary.CreatedTimeField TkavDataFieldProperty",
      "property string TkavGroupBindary.GroupNameField TkavDataFieldProperty",
      "property string TkavGroupBindary.GroupDescriptionField TkavDataFieldProperty",
      "palette Ostrel IW Security: TkavIWSecurityDlg",
      "palette Ostrel IW Security: TkavIWFormPolicyDlg",
      "palette Ostrel IW Security: TkavIWChangePasswordDlg",
      // After the twenty-seven, so they stay as they were: the second step's field names.
      "property string TkavUserBindary.TotpSecretField TkavDataFieldProperty",
      "property string TkavUserBindary.TotpLastStepField TkavDataFieldProperty",
  };
  const std::vector<TRegistration>& made = Registrations();
  ASSERT_EQ(made.size(), std::size(expected));
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(Describe(made[i]), expected[i]) << i + 1;
}

TEST_F(DesignPackage, ThePackageDescribesItselfWithItsRequiredPackagesInOrder) {
  ASSERT_EQ(Packages().size(), 1u);
  const TPackageInfo& package = Packages()[0];
  EXPECT_EQ(package.Description, "Ostrel IntraWeb Security System components");
  const std::vector<String> required = {"ZarnCoreD2010",    "vclactnband140",
                                        "xmlrtl140",        "designide140",
                                        "vcldb140",         "inet140",
                                        "vclx140",          "vclimg140",
                                        "Intraweb_100_140", "IntrawebDB_100_140",
                                        "vclimg140",        "dbrtl140",
                                        "vcl140",           "rtl140"};
  EXPECT_EQ(package.Requires, required);
  EXPECT_FALSE(package.RunOnly);
  EXPECT_FALSE(package.DesignOnly);
}

TEST_F(DesignPackage, EditorsFollowTheRegisteredClassesAndTheirDescendants) {
  RegisterClass<TOtherBindary>().Property("UserNameField", &TOtherBindary::UserNameField,
                                          &TOtherBindary::SetUserNameField, String());
  TkavSecurityManager* manager = db.Manager();
  TOwned<TOtherBindary> other(new TOtherBindary());
  const std::pair<TPersistent*, const char*> fieldEditors[] = {
      {manager->UserBindary(), "UserNameField"},
      {manager->UserBindary()->UserPermissions(), "UserNameField"},
      {manager->GroupBindary()->GroupMembershipBindary(), "UserNameField"},
      // Registered on the access base class, so both access bindaries have it.
      {manager->UserBindary()->UserPermissions(), "PermissionField"},
      {manager->GroupBindary()->GroupPermissions(), "PermissionField"},
  };
  for (const auto& [bindary, property] : fieldEditors)
    EXPECT_EQ(GetPropertyEditor(&designer, {bindary}, property)->ClassName(),
              "TkavDataFieldProperty")
        << bindary->ClassName() << "." << property;
  // The same name on a class nobody registered keeps the host's default editor; so does a
  // property of the permissions bindary that no registration names.
  EXPECT_EQ(GetPropertyEditor(&designer, {other.get()}, "UserNameField")->ClassName(),
            "TStringProperty");
  EXPECT_EQ(GetPropertyEditor(&designer, {manager->PermissionBindary()}, "PermissionNameField")
                ->ClassName(),
            "TStringProperty");

  TDerivedManager* derivedManager = Add<TDerivedManager>("Manager2");
  TDerivedFormPolicy* derivedPolicy = Add<TDerivedFormPolicy>("FormPolicy2");
  EXPECT_EQ(GetComponentEditor(derivedManager, &designer)->ClassName(), "TkavSecManEditor");
  EXPECT_EQ(GetComponentEditor(derivedPolicy, &designer)->ClassName(), "TkavFormPolicyEditor");
  EXPECT_EQ(GetPropertyEditor(&designer, {derivedPolicy}, "Policies")->ClassName(),
            "TkavIWFormPolicyProperty");
  EXPECT_EQ(GetPropertyEditor(&designer, {derivedManager}, "Version")->ClassName(),
            "TVersionEditor");
}

TEST_F(DesignPackage, PaletteBitmapsAre24By24In256ColoursAndTheBannerIs372By77) {
  const std::tuple<const char*, uint32_t, uint32_t> images[] = {
      {"TKAVIWSECURITYDLG", 24, 24},
      {"TKAVIWFORMPOLICYDLG", 24, 24},
      {"TKAVIWCHANGEPASSWORDDLG", 24, 24},
      {"ABOUT_BANNER", 372, 77},
  };
  for (const auto& [name, width, height] : images) {
    const TResource* bitmap = FindResource(name);
    ASSERT_NE(bitmap, nullptr) << name;
    std::string_view bytes = bitmap->Bytes;
    ASSERT_GT(bytes.size(), 54u) << name;
    EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
    EXPECT_EQ(LittleEndian(bytes, 18, 4), width) << name;
    EXPECT_EQ(LittleEndian(bytes, 22, 4), height) << name;
    EXPECT_EQ(LittleEndian(bytes, 28, 2), 8u) << name;  // bits per pixel: a 256-colour palette
  }
}

}  // namespace kav
