#include <kav/core-contract/ufrmFormPolicy.h>
#include <kav/design/uIWFormPolicyEditor.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
class FormPolicyEditor : public DesignPackage {
 protected:
  TOwned<TComponentEditor> Editor() { return GetComponentEditor(formPolicy, &designer); }
  TSQLiteTable* Permissions() const { return db.Table(kavPermissions); }
};

// Publishes properties named like the form policy's, to see which ones the editor opens.
class TNamedLikePolicies : public TComponent {
 public:
  KAV_CLASS(TNamedLikePolicies, TComponent)
  using TComponent::TComponent;
  const String& Text() const { return FText; }
  void SetText(const String& v) { FText = v; }

 private:
  String FText;
};

class TCountingProperty : public TStringProperty {
 public:
  KAV_CLASS(TCountingProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  void Edit() override { ++Opened; }
  static inline int Opened = 0;
};

class TExposedFormPolicyEditor : public TkavFormPolicyEditor {
 public:
  KAV_CLASS(TExposedFormPolicyEditor, TkavFormPolicyEditor)
  using TkavFormPolicyEditor::EditProperty;
  using TkavFormPolicyEditor::TkavFormPolicyEditor;
};
}  // namespace

TEST_F(FormPolicyEditor, OneVerb) {
  TOwned<TComponentEditor> editor = Editor();
  EXPECT_EQ(editor->GetVerbCount(), 1);
  EXPECT_EQ(editor->GetVerb(0), "Edit Form Policy...");
}

TEST_F(FormPolicyEditor, ChecksTheLinksInOrderBeforeAnythingElse) {
  auto* manager = Add<TkavSecurityManager>("Manager2");
  auto* source = Add<TDataSource>("PermissionSource");
  const std::pair<std::function<void()>, String> steps[] = {
      {[&] { formPolicy->SetSecurityManager(nullptr); }, "You must specify a SecurityManager."},
      {[&] { formPolicy->SetSecurityManager(manager); },
       "You must specify a DataSource for the SecurityManager's PermissionBindary."},
      {[&] { manager->PermissionBindary()->SetDataSource(source); },
       "You must specify a DataSet for the DataSource of the SecurityManager's "
       "PermissionBindary."},
  };
  int shown = 0;
  TScopedModalHost host([&](TForm&) { ++shown; });
  for (const auto& [arrange, message] : steps) {
    arrange();
    // The verb, and a double-click, which reaches the Policies editor's own checks.
    for (bool verb : {true, false}) {
      try {
        verb ? Editor()->ExecuteVerb(0) : Editor()->Edit();
        ADD_FAILURE() << "no failure, expected: " << message;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
      }
    }
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(designer.ModifiedCount, 0);
}

TEST_F(FormPolicyEditor, KeepsThePermissionTableOpenWhileTheDesignerShowsAndRestoresIt) {
  bool openWhileShown = false;
  bool fail = false;
  TScopedModalHost host([&](TForm& shown) {
    EXPECT_NE(dynamic_cast<TfrmFormPolicy*>(&shown), nullptr);
    openWhileShown = Permissions()->Active();
    if (fail) throw EInvalidOperation("the designer failed");
  });
  for (bool failing : {false, true}) {
    fail = failing;
    for (bool wasOpen : {false, true}) {
      wasOpen ? Permissions()->Open() : Permissions()->Close();
      openWhileShown = false;
      if (failing)
        EXPECT_THROW(Editor()->ExecuteVerb(0), EInvalidOperation);
      else
        Editor()->ExecuteVerb(0);
      EXPECT_TRUE(openWhileShown);
      EXPECT_EQ(Permissions()->Active(), wasOpen) << failing;
    }
  }
  EXPECT_EQ(designer.ModifiedCount, 2);  // the two that did not fail
}

TEST_F(FormPolicyEditor, TheVerbMarksTheFormModifiedEvenWhenCancelledADoubleClickDoesNot) {
  TScopedModalHost cancel([](TForm&) {});
  Editor()->Edit();
  EXPECT_EQ(designer.ModifiedCount, 0);
  Editor()->ExecuteVerb(0);
  EXPECT_EQ(designer.ModifiedCount, 1);
}

TEST_F(FormPolicyEditor, OpensOnlyAPropertyNamedPoliciesWhateverItsCase) {
  RegisterClass<TNamedLikePolicies>()
      .Property("policies", &TNamedLikePolicies::Text, &TNamedLikePolicies::SetText, String())
      .Property("Version", &TNamedLikePolicies::Text, &TNamedLikePolicies::SetText, String());
  RegisterPropertyEditor<TCountingProperty>("string", TNamedLikePolicies::StaticClass(),
                                            "policies");
  RegisterPropertyEditor<TCountingProperty>("string", TNamedLikePolicies::StaticClass(), "Version");
  auto* sample = Add<TNamedLikePolicies>("Sample");
  TExposedFormPolicyEditor editor(sample, &designer);
  TCountingProperty::Opened = 0;
  bool continueWalk = true;
  editor.EditProperty(*GetPropertyEditor(&designer, {sample}, "Version"), continueWalk);
  EXPECT_EQ(TCountingProperty::Opened, 0);
  EXPECT_TRUE(continueWalk);
  editor.EditProperty(*GetPropertyEditor(&designer, {sample}, "policies"), continueWalk);
  EXPECT_EQ(TCountingProperty::Opened, 1);
  EXPECT_FALSE(continueWalk);
}

}  // namespace kav
