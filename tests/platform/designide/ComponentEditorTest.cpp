#include "DesignFixtures.h"

namespace kav {

namespace {
// Opens the property named `Wanted` and stops the walk there, as an editor whose double-click
// opens one property's dialog does.
class TWalkingEditor : public TDefaultEditor {
 public:
  KAV_CLASS(TWalkingEditor, TDefaultEditor)
  using TDefaultEditor::TDefaultEditor;
  String Wanted;
  std::vector<String> Offered;

 protected:
  void EditProperty(TPropertyEditor& prop, bool& continueWalk) override {
    Offered.push_back(prop.GetName() + ":" + prop.ClassName());
    if (SameText(prop.GetName(), Wanted)) {
      prop.Edit();
      continueWalk = false;
    }
  }
};

int captionDialogs = 0;
class TCaptionDialogProperty : public TStringProperty {
 public:
  KAV_CLASS(TCaptionDialogProperty, TStringProperty)
  using TStringProperty::TStringProperty;
  void Edit() override { ++captionDialogs; }
};

class TVerbEditor : public TComponentEditor {
 public:
  KAV_CLASS(TVerbEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  std::vector<int> Executed;
  int GetVerbCount() override { return 2; }
  String GetVerb(int index) override { return index == 0 ? "Edit Items..." : "Reset"; }
  void ExecuteVerb(int index) override { Executed.push_back(index); }
};
}  // namespace

TEST_F(DesignTest, DefaultEditWalksThePropertiesThroughTheirEditorsUntilContinueIsCleared) {
  RegisterPropertyEditor<TCaptionDialogProperty>("string", TSampleBase::StaticClass(), "Caption");
  captionDialogs = 0;
  TWalkingEditor editor(Add<TSampleDerived>("Sample1"), &designer);

  editor.Wanted = "CAPTION";
  editor.Edit();
  EXPECT_EQ(editor.Offered, (std::vector<String>{"Name:TStringProperty", "Tag:TPropertyEditor",
                                                 "Caption:TCaptionDialogProperty"}));
  EXPECT_EQ(captionDialogs, 1);

  editor.Offered.clear();
  editor.Wanted = "NoSuchProperty";
  editor.Edit();
  EXPECT_EQ(editor.Offered.size(), 10u);  // every property, each once
  EXPECT_EQ(editor.Offered.back(), "OnChange:TMethodProperty");
  EXPECT_EQ(captionDialogs, 1);
  EXPECT_EQ(designer.ModifiedCount, 0);
}

TEST_F(DesignTest, DoubleClickRunsTheFirstVerb) {
  TVerbEditor editor(Add<TSampleBase>("Sample1"), &designer);
  editor.Edit();
  EXPECT_EQ(editor.Executed, std::vector<int>{0});
  EXPECT_EQ(editor.GetVerb(0), "Edit Items...");

  TComponentEditor plain(form->FindComponent("Sample1"), &designer);
  EXPECT_EQ(plain.GetVerbCount(), 0);
  EXPECT_NO_THROW(plain.Edit());
}

}  // namespace kav
