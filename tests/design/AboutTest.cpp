#include <kav/design/uIWAboutKAVSecurity.h>
#include <kav/platform/forms/Image.h>
#include <kav/platform/shell/LinkOpener.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
class About : public DesignPackage {
 protected:
  void SetUp() override {
    DesignPackage::SetUp();
    previousStarter =
        SetProgramStarter([this](const std::vector<String>& args) { started.push_back(args); });
  }
  void TearDown() override {
    SetProgramStarter(std::move(previousStarter));
    DesignPackage::TearDown();
  }
  TOwned<TPropertyEditor> Version(std::vector<TPersistent*> components) {
    return GetPropertyEditor(&designer, std::move(components), "Version");
  }

  TProgramStarter previousStarter;
  std::vector<std::vector<String>> started;
};
}  // namespace

TEST_F(About, VersionShowsThePackagesVersionAndIgnoresTypedValues) {
  TkavSecurityManager* manager = db.Manager();
  manager->SetVersion("0.9 stored");
  for (TPersistent* component : std::initializer_list<TPersistent*>{manager, formPolicy}) {
    TOwned<TPropertyEditor> editor = Version({component});
    EXPECT_EQ(editor->ClassName(), "TVersionEditor");
    EXPECT_EQ(editor->GetValue(), "2.4.0.1");
    EXPECT_EQ(editor->GetAttributes(),
              (TPropertyAttributes{paDialog, paMultiSelect, paRevertable}));
    EXPECT_TRUE(editor->AllEqual());
    editor->SetValue("3.0");
  }
  EXPECT_EQ(manager->Version(), "0.9 stored");
  EXPECT_EQ(formPolicy->Version(), "1.0");

  // Shared only when the stored texts are equal, exactly.
  EXPECT_FALSE(Version({manager, formPolicy})->AllEqual());
  manager->SetVersion("1.0");
  EXPECT_TRUE(Version({manager, formPolicy})->AllEqual());
  manager->SetVersion("1.0 ");
  EXPECT_FALSE(Version({manager, formPolicy})->AllEqual());
}

TEST_F(About, TheDialogShowsTheTitleWithTheVersionAndOpensItsLinks) {
  bool shown = false;
  TScopedModalHost host([&](TForm& form) {
    shown = true;
    auto& about = dynamic_cast<TfrmAboutKavUtilities&>(form);
    EXPECT_EQ(about.Caption(), "About Ostrel IW Security");
    EXPECT_EQ(about.labTitle()->Caption(), "Ostrel IW Security 2.4.0.1");
    EXPECT_EQ(As<TImage>(about.FindComponent("Image1"))->Picture(), "ABOUT_BANNER");
    for (TLabel* link : {about.Label1(), about.Label5(), about.Label7()}) link->Click();
    EXPECT_TRUE(about.ClickDefaultButton());
    EXPECT_EQ(about.ModalResult(), mrOk);
  });
  Version({formPolicy})->Edit();
  EXPECT_TRUE(shown);
  const std::vector<std::vector<String>> expected = {
      {"xdg-open", "https://www.example.com/"},
      {"xdg-open", "mailto:support@example.com"},
      {"xdg-open", "mailto:sales@example.org"},
  };
  EXPECT_EQ(started, expected);
  EXPECT_EQ(designer.ModifiedCount, 0);
}

TEST_F(About, TheDialogIsFreedAlsoWhenShowingItFails) {
  TScopedModalHost failing([](TForm&) { throw EInvalidOperation("the host failed"); });
  EXPECT_THROW(Version({formPolicy})->Edit(),
               EInvalidOperation);  // a dialog left behind shows in the sanitizer build
}

}  // namespace kav
