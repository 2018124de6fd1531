#include <kav/design/uIWFormPolicyDesignerProp.h>
#include <kav/platform/forms/Label.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
// Publishes TabVisible alone, as a tab page would.
class TSampleTab : public TComponent {
 public:
  KAV_CLASS(TSampleTab, TComponent)
  using TComponent::TComponent;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool v) { FTabVisible = v; }

 private:
  bool FTabVisible = true;
};

// "Text:image(child,child)" for each top-level node.
String Outline(const TTreeView* tree) {
  String out;
  const TTreeNodes& items = tree->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    const TTreeNode* node = items.TopLevelItem(i);
    out += (i ? " " : "") + node->Text() + ":" + IntToStr(node->ImageIndex()) + "(";
    for (int j = 0; j < node->Count(); ++j) out += (j ? "," : "") + node->Item(j)->Text();
    out += ")";
  }
  return out;
}

// "Name:type(components)" for each policy of the collection.
String Outline(const TkavPolicy* policies) {
  String out;
  for (int i = 0; i < policies->Count(); ++i) {
    const TkavPolicyItem* p = policies->GetItem(i);
    out += (i ? " " : "") + p->GetPolicyName() + ":" + IntToStr(p->PolicyType()) + "(" +
           p->Components()->Join(",") + ")";
  }
  return out;
}

class FormPolicyProperty : public DesignPackage {
 protected:
  void SetUp() override {
    DesignPackage::SetUp();
    Add<TIWLabel>("lbTitle");
    Add<TIWButton>("btSave");
    Add<TIWButton>("btCancel");
  }

  TOwned<TPropertyEditor> Editor() {
    return GetPropertyEditor(&designer, {formPolicy}, "Policies");
  }
  static TkavIWFormPolicyProperty& AsPolicies(TOwned<TPropertyEditor>& editor) {
    return dynamic_cast<TkavIWFormPolicyProperty&>(*editor);
  }
  TkavPermissionBindary* Permissions() const { return db.Manager()->PermissionBindary(); }
  // What the permission table stores for the form.
  String Stored(const String& formName = "frmOrders") {
    TOwned<TComponent> other(new TComponent(nullptr));
    auto* reader = new TkavFormPolicy(other.get());
    reader->SetSecurityManager(db.Manager());
    reader->Load(formName);
    return Outline(reader->Policies());
  }
  // Shows the designer through `act`, which ends it with OK unless it says otherwise.
  void EditWith(const std::function<void(TfrmFormPolicy&)>& act) {
    TScopedModalHost host([&](TForm& shown) { act(dynamic_cast<TfrmFormPolicy&>(shown)); });
    Editor()->Edit();
  }
};
}  // namespace

TEST_F(FormPolicyProperty, AlwaysShowsTheCollectionAsOneValueWithADialog) {
  auto* second = Add<TkavFormPolicy>("FormPolicy2");
  second->Policies()->Add()->SetPolicyName("Other");
  TOwned<TPropertyEditor> editor = GetPropertyEditor(&designer, {formPolicy, second}, "Policies");
  EXPECT_EQ(editor->ClassName(), "TkavIWFormPolicyProperty");
  EXPECT_EQ(editor->GetAttributes(), (TPropertyAttributes{paDialog, paMultiSelect, paRevertable}));
  EXPECT_TRUE(editor->AllEqual());
  EXPECT_EQ(editor->GetValue(), "(TkavPolicy)");
  editor->SetValue("Anything");
  EXPECT_EQ(Outline(second->Policies()), "Other:255()");
}

TEST_F(FormPolicyProperty, OffersTheComponentsThatCanBeGovernedByClassSorted) {
  RegisterClass<TSampleTab>().Property("TabVisible", &TSampleTab::TabVisible,
                                       &TSampleTab::SetTabVisible, true);
  Add<TLabel>("Label1");
  Add<TSampleTab>("tabCosts");
  Add<TDataSource>("dsOrders");  // publishes none of Enabled, Visible, TabVisible
  new TIWButton(form.get());     // unnamed
  TOwned<TfrmFormPolicy> designerForm(new TfrmFormPolicy(nullptr));
  TOwned<TPropertyEditor> editor = Editor();
  AsPolicies(editor).AddComponents(*designerForm);
  TTreeView* tree = designerForm->tvComponents();
  EXPECT_EQ(Outline(tree),
            "TIWButton:9(btCancel,btSave) TIWLabel:9(lbTitle) TLabel:1(Label1) "
            "TSampleTab:9(tabCosts)");
  // The first class offered stays selected through the sort.
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "TIWLabel");
  for (int i = 0; i < tree->Items().Count(); ++i)
    if (tree->Items()[i]->HasChildren()) {
      EXPECT_TRUE(tree->Items()[i]->Expanded()) << tree->Items()[i]->Text();
    }
}

TEST_F(FormPolicyProperty, ClassImagesAndTheListRules) {
  const std::pair<const char*, int> images[] = {
      {"TLabel", 1},   {"tdbtext", 1},    {"TButton", 3},     {"TBitBtn", 3},      {"TEdit", 2},
      {"TDBEdit", 2},  {"TCheckBox", 4},  {"TDBCheckBox", 4}, {"TRadioButton", 5}, {"TMenuItem", 6},
      {"TListBox", 7}, {"TDBListBox", 7}, {"TMemo", 8},       {"TDBMemo", 8},      {"TIWButton", 9},
      {"TLabels", 9},  {"", 9},
  };
  for (const auto& [className, image] : images)
    EXPECT_EQ(TkavIWFormPolicyProperty::GetClassImage(className), image) << className;

  TOwned<TfrmFormPolicy> designerForm(new TfrmFormPolicy(nullptr));
  TkavIWFormPolicyProperty::AddToList(*designerForm, "", "TLabel");
  TkavIWFormPolicyProperty::AddToList(*designerForm, "Label1", "");
  TkavIWFormPolicyProperty::AddToList(*designerForm, "Label1", "TLabel");
  TkavIWFormPolicyProperty::AddToList(*designerForm, "Label2", "tlabel");  // classes match exactly
  TkavIWFormPolicyProperty::AddToList(*designerForm, "Label3", "TLabel");
  EXPECT_EQ(Outline(designerForm->tvComponents()), "TLabel:1(Label1,Label3) tlabel:1(Label2)");
}

TEST_F(FormPolicyProperty, OKRecordsThePoliciesInTreeOrderAndRemovesTheOnesTakenOut) {
  Permissions()->RecordPolicy("EditOrders", "btSave,btGone", "frmOrders", kavPolicyEnable);
  Permissions()->RecordPolicy("SeeCosts", "LBTITLE", "frmOrders", kavPolicyShow);
  Permissions()->RecordPolicy("Old", "", "frmOrders", kavPolicyReadOnly);
  Permissions()->RecordPolicy("Elsewhere", "x", "frmOther", kavPolicyShow);
  db.Table(kavPermissions)->Close();

  EditWith([&](TfrmFormPolicy& shown) {
    // Loaded for the form; a component no longer on it is left out.
    EXPECT_EQ(Outline(shown.tvPolicies()), "EditOrders:0(btSave) SeeCosts:1(LBTITLE) Old:3()");
    shown.RemovePolicy(shown.FindPolicy("Old"));
    TTreeNode* audit = shown.AddPolicy("Audit");
    shown.SetPolicyType(audit, kavPolicyCustom);
    shown.AddComponentToPolicy(audit, "lbTitle");
    shown.AddComponentToPolicy(audit, "btCancel");
    shown.btnOK()->Click();
  });
  const String expected = "EditOrders:0(btSave) SeeCosts:1(LBTITLE) Audit:2(lbTitle,btCancel)";
  EXPECT_EQ(Outline(formPolicy->Policies()), expected);
  EXPECT_FALSE(db.Table(kavPermissions)->Active());
  EXPECT_EQ(Stored(), expected);  // "Old" no longer governs the form
  EXPECT_EQ(Stored("frmOther"), "Elsewhere:1(x)");
  db.Table(kavPermissions)->Open();
  EXPECT_TRUE(Permissions()->Locate("Old"));  // its permission stays
  EXPECT_EQ(designer.ModifiedCount, 1);
}

TEST_F(FormPolicyProperty, AnEmptyTreeOnOKLeavesNothingStoredForTheForm) {
  Permissions()->RecordPolicy("EditOrders", "btSave", "frmOrders", kavPolicyEnable);
  int rows = db.Count(kavPermissions);
  EditWith([](TfrmFormPolicy& shown) {
    shown.RemovePolicy(shown.FindPolicy("EditOrders"));
    shown.btnOK()->Click();
  });
  EXPECT_EQ(formPolicy->Policies()->Count(), 0);
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(db.Count(kavPermissions), rows);
}

TEST_F(FormPolicyProperty, CancelLeavesTheCollectionTheTableAndTheFormAlone) {
  Permissions()->RecordPolicy("EditOrders", "btSave", "frmOrders", kavPolicyEnable);
  formPolicy->Policies()->Add()->SetPolicyName("AsStreamed");
  EditWith([](TfrmFormPolicy& shown) {
    shown.RemovePolicy(shown.FindPolicy("EditOrders"));
    shown.AddPolicy("Never");
    shown.btnCancel()->Click();
  });
  EXPECT_EQ(Outline(formPolicy->Policies()), "AsStreamed:255()");
  EXPECT_EQ(Stored(), "EditOrders:0(btSave)");
  EXPECT_EQ(designer.ModifiedCount, 0);
}

// A name stored for another form is refused before anything is written.
TEST_F(FormPolicyProperty, AFailedSaveWritesNothingAndRestoresTheTableAndTheCollection) {
  Permissions()->RecordPolicy("EditOrders", "btSave", "frmOrders", kavPolicyEnable);
  Permissions()->RecordPolicy("Shared", "x", "frmOther", kavPolicyShow);
  for (bool wasOpen : {false, true}) {
    wasOpen ? db.Table(kavPermissions)->Open() : db.Table(kavPermissions)->Close();
    formPolicy->Policies()->Clear();
    try {
      EditWith([](TfrmFormPolicy& shown) {
        // Policies before and after the refused one: none of them is written.
        shown.AddComponentToPolicy(shown.FindPolicy("EditOrders"), "btCancel");
        shown.AddPolicy("First");
        shown.AddPolicy("Shared");  // governs another form: recording it fails
        shown.AddPolicy("Last");
        shown.btnOK()->Click();
      });
      ADD_FAILURE() << "the save did not fail";
    } catch (const EkavSecurityError& e) {
      EXPECT_NE(e.Message().find("frmOther"), String::npos) << e.Message();
    }
    EXPECT_EQ(db.Table(kavPermissions)->Active(), wasOpen);
    EXPECT_EQ(formPolicy->Policies()->Count(), 0);
    EXPECT_EQ(Stored(), "EditOrders:0(btSave)");
    EXPECT_EQ(Stored("frmOther"), "Shared:1(x)");
    EXPECT_EQ(designer.ModifiedCount, 0);
  }
}

}  // namespace kav
