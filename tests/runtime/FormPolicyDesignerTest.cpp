// The form policy dialog and its designer page, driven through the test client as a browser
// drives them, over a seeded security database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Resources.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWFormPolicyDesigner.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWKeyedTree.h>
#include "SecurityDatabase.h"

namespace kav {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using V = std::vector<String>;

namespace {
// An application's page with a form policy, the dialog and controls worth governing.
class TOrdersForm : public TIWAppForm {
 public:
  KAV_CLASS(TOrdersForm, TIWAppForm)

  explicit TOrdersForm(TComponent* owner) : TIWAppForm(owner) {
    SetName("frmOrders");
    btSave = Named<TIWButton>("btSave");
    lbTitle = Named<TIWLabel>("lbTitle");
    edNote = Named<TIWEdit>("edNote");
    // A component named like a class: it must not gain the later buttons as children.
    Named<TIWEdit>("TIWButton");
    btPrint = Named<TIWButton>("btPrint");
    new TIWButton(this);  // unnamed
    FormPolicy = Named<TkavFormPolicy>("FormPolicy1");
    Dlg = Named<TkavIWFormPolicyDlg>("FormPolicyDlg1");
    Dlg->SetFormPolicy(FormPolicy);
  }
  template <class T>
  T* Named(const String& name) {
    auto* c = new T(this);
    c->SetName(name);
    return c;
  }
  TIWButton *btSave, *btPrint;
  TIWLabel* lbTitle;
  TIWEdit* edNote;
  TkavFormPolicy* FormPolicy;
  TkavIWFormPolicyDlg* Dlg;
};

// Publishes ReadOnly alone, or Visible alone: either makes it a policy target.
class TReadOnlyNote : public TComponent {
 public:
  KAV_CLASS(TReadOnlyNote, TComponent)
  using TComponent::TComponent;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }

 private:
  bool FReadOnly = false;
};
class TVisibleMark : public TComponent {
 public:
  KAV_CLASS(TVisibleMark, TComponent)
  using TComponent::TComponent;
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }

 private:
  bool FVisible = true;
};

// Another page of the application, governed by a form policy of its own.
class TInvoicesForm : public TIWAppForm {
 public:
  KAV_CLASS(TInvoicesForm, TIWAppForm)

  explicit TInvoicesForm(TComponent* owner) : TIWAppForm(owner) {
    SetName("frmInvoices");
    (new TIWButton(this))->SetName("btPay");
    FormPolicy = new TkavFormPolicy(this);
    FormPolicy->SetName("InvoicePolicy");
  }
  TkavFormPolicy* FormPolicy;
};

struct DesignerPage : ::testing::Test {
  DesignerPage() {
    InitializePackage();
    RegisterClass<TOrdersForm>();
    TIWAppForm::SetAsMainForm<TOrdersForm>();
    client.Start();
    Host()->FormPolicy->SetSecurityManager(db.Manager());
  }
  TOrdersForm* Host() const { return As<TOrdersForm>(client.Application().Forms(0)); }
  TIWFormPolicyDesigner* Page() const { return As<TIWFormPolicyDesigner>(client.ActiveForm()); }
  TkavPermissionBindary* Permissions() const { return db.Manager()->PermissionBindary(); }
  TDataSet* PermissionTable() const { return db.Table(kavPermissions); }

  void Open() {
    client.Perform([&] { Host()->Dlg->Execute(); });
    ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
    ASSERT_EQ(client.Error(), "");
  }
  // The keys of a tree, children indented by two spaces.
  static V Keys(const TIWTreeView* tree) {
    V keys;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
      const TIWTreeViewItem* item = tree->Items()->Items(i);
      keys.push_back((item->Parent() ? "  " : "") + ItemKey(item));
    }
    return keys;
  }
  static TIWTreeViewItem* Entry(const TIWTreeView* tree, const String& key, bool child = false) {
    for (int i = 0; i < tree->Items()->Count(); ++i) {
      TIWTreeViewItem* item = tree->Items()->Items(i);
      if (ItemKey(item) == key && (item->Parent() != nullptr) == child) return item;
    }
    ADD_FAILURE() << "no entry " << key;
    return nullptr;
  }
  void Select(TIWTreeView* tree, const String& key, bool child = false) {
    ASSERT_EQ(client.ClickItem(tree->Name(), Entry(tree, key, child)->Index()), 200);
  }
  // A key release in the name box with `name` in it.
  void TypeName(const String& name) { ASSERT_EQ(client.KeyUp("edAddPolicy", name), 200); }
  void AddPolicy(const String& name) {
    TypeName(name);
    ASSERT_EQ(client.Click("btAddPolicy"), 200);
  }
  void PickType(int code) {
    client.Type("rgPolicyType", IntToStr(code));
    ASSERT_EQ(client.Click("rgPolicyType"), 200);
  }
  // The controls that take input now, by name.
  V Enabled() const {
    V names;
    for (TIWControl* c : std::initializer_list<TIWControl*>{
             Page()->btAddPolicy, Page()->btDelPolicy, Page()->rgPolicyType, Page()->btAddComp,
             Page()->btDelComp, Page()->btOK, Page()->btCancel})
      if (c->IsVisible() && c->IsEnabled()) names.push_back(c->Name());
    return names;
  }
  // The stored policies of every form: name, components, type, form.
  V Stored() const {
    V rows;
    TDataSet* ds = PermissionTable();
    bool wasOpen = ds->Active();
    if (!wasOpen) ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (ds->FieldByName("FormName")->IsNull()) continue;
      rows.push_back(ds->FieldByName("Permission")->AsString() + "|" +
                     ds->FieldByName("Item")->AsString() + "|" +
                     ds->FieldByName("Action")->AsString() + "|" +
                     ds->FieldByName("FormName")->AsString());
    }
    if (!wasOpen) ds->Close();
    return rows;
  }
  // The collection the designer saves into, as name|components|type.
  V Collection() const {
    V items;
    TkavPolicy* policies = Host()->FormPolicy->Policies();
    for (int i = 0; i < policies->Count(); ++i) {
      TkavPolicyItem* p = policies->GetItem(i);
      items.push_back(p->GetPolicyName() + "|" + p->Components()->Join(",") + "|" +
                      IntToStr(p->PolicyType()));
    }
    return items;
  }

  TSecurityDatabase db;
  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

TEST_F(DesignerPage, OffersTheFormsNamedGovernableComponentsByClass) {
  std::vector<TComponent*> asked;
  Host()->Dlg->IgnoreList()->Add()->SetComponent(Host()->edNote);
  Host()->Dlg->OnFilterComponent().Set([&](TObject* sender, TComponent* c, bool& allow) {
    EXPECT_EQ(sender, Host()->Dlg);
    asked.push_back(c);
    if (c == Host()->lbTitle) allow = false;
  });
  Open();
  TIWTreeView* tree = Page()->tvComponents;
  EXPECT_EQ(Keys(tree), (V{"TIWButton", "  btSave", "TIWEdit", "  TIWButton", "  btPrint"}));
  for (int i = 0; i < tree->Items()->Count(); ++i)
    EXPECT_EQ(tree->Items()->Items(i)->ItemName(), "li" + IntToStr(i));
  // Neither the ignored edit nor the form policy or the dialog (no Enabled, Visible or
  // ReadOnly) is put to the filter; the unnamed button is, and is left out all the same.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0], Host()->btSave);
  EXPECT_EQ(asked[1], Host()->lbTitle);
  EXPECT_EQ(asked[2]->Name(), "TIWButton");
  EXPECT_EQ(asked[3], Host()->btPrint);
  EXPECT_EQ(asked[4]->Name(), "");
  EXPECT_EQ(Entry(tree, "btPrint", true)->Parent(), tree->Items()->Items(0));
  EXPECT_EQ(Entry(tree, "TIWButton", true)->Children().size(), 0u);
  TIWTreeViewItem* buttons = tree->Items()->Items(0);
  EXPECT_EQ(buttons->Image(), "/gfx/comptype.gif");
  EXPECT_EQ(buttons->ImageFolded(), "/gfx/comptype.gif");
  EXPECT_EQ(buttons->ImageUnfolded(), "/gfx/comptype.gif");
  EXPECT_EQ(tree->Items()->Items(1)->Image(), "/gfx/component.gif");
  EXPECT_EQ(tree->Items()->Items(1)->ImageFolded(), "");
  EXPECT_EQ(Keys(Page()->tvPolicies), V{});
  EXPECT_EQ(Page()->FormName(), "frmOrders");
  EXPECT_EQ(Page()->ParentFormName, "frmOrders");
  EXPECT_EQ(Page()->FormPolicy(), Host()->FormPolicy);
  EXPECT_EQ(Page()->FKavPolicy, Host()->FormPolicy->Policies());
}

TEST_F(DesignerPage, ShowsTheStoredPoliciesOfTheFormWithTheirTypes) {
  Permissions()->RecordPolicy("Refunds", "btSave,btGone", "frmOrders", kavPolicyCustom);
  Permissions()->RecordPolicy("Drafts", "", "frmOrders", kavPolicyUnset);
  Permissions()->RecordPolicy("Elsewhere", "btX", "frmOther", kavPolicyShow);
  Permissions()->RecordPolicy("Notes", "edNote", "frmOrders", kavPolicyReadOnly);
  PermissionTable()->Close();  // loading opens it and closes it again
  Open();
  TIWTreeView* tree = Page()->tvPolicies;
  EXPECT_EQ(Keys(tree), (V{"Refunds", "  btSave", "  btGone", "Drafts", "Notes", "  edNote"}));
  TIWTreeViewItem* refunds = Entry(tree, "Refunds");
  EXPECT_EQ(refunds->Tag(), 2);
  EXPECT_EQ(refunds->ImageFolded(), "/gfx/custom.gif");
  EXPECT_EQ(refunds->ImageUnfolded(), "/gfx/custom.gif");
  EXPECT_EQ(refunds->Image(), "/gfx/custom.gif");
  EXPECT_EQ(Entry(tree, "Drafts")->Tag(), 255);
  EXPECT_EQ(Entry(tree, "Drafts")->Image(), "");
  EXPECT_EQ(Entry(tree, "Notes")->Image(), "/gfx/readonly.gif");
  TIWTreeViewItem* gone = Entry(tree, "btGone", true);
  EXPECT_EQ(gone->Tag(), -1);
  EXPECT_EQ(gone->Image(), "/gfx/component.gif");
  EXPECT_EQ(gone->ImageFolded(), "");
  EXPECT_FALSE(PermissionTable()->Active());
  EXPECT_THAT(client.Html(), HasSubstr("src=\"/gfx/custom.gif\""));
}

TEST_F(DesignerPage, AFailedFillingStillShowsTheDesignerAndReportsIt) {
  Host()->Dlg->SetFormPolicy(nullptr);
  client.Perform([&] { Host()->Dlg->Execute(); });
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
  EXPECT_EQ(client.Error(), "The form policy dialog has no FormPolicy");

  // A form policy on something other than a web form: the components step fails, and no
  // policy is filled in, but the designer is shown and knows its form policy.
  TOwned<TComponent> dataModule(new TComponent(nullptr));
  dataModule->SetName("frmOrders");
  auto* loose = new TkavFormPolicy(dataModule.get());
  loose->SetSecurityManager(db.Manager());
  Host()->Dlg->SetFormPolicy(loose);
  Permissions()->RecordPolicy("Refunds", "", "frmOrders", kavPolicyCustom);
  client.Perform([&] { Host()->Dlg->Execute(); });
  EXPECT_EQ(client.Error(), "Invalid class typecast");
  EXPECT_EQ(Page()->FormPolicy(), loose);
  EXPECT_EQ(Keys(Page()->tvPolicies), V{});
  EXPECT_EQ(client.Application().FormCount(), 3);
}

// A dialog whose form policy sits on another page designs that page: its components, its
// stored policies, and "OK" records them under its name.
TEST_F(DesignerPage, DesignsThePageItsFormPolicyGoverns) {
  RegisterClass<TInvoicesForm>();
  TInvoicesForm* invoices = nullptr;
  client.Perform([&] { invoices = TIWAppForm::Create<TInvoicesForm>(); });
  invoices->FormPolicy->SetSecurityManager(db.Manager());
  Host()->Dlg->SetFormPolicy(invoices->FormPolicy);
  Permissions()->RecordPolicy("Payments", "btPay", "frmInvoices", kavPolicyEnable);
  Open();
  EXPECT_EQ(Keys(Page()->tvComponents), (V{"TIWButton", "  btPay"}));
  EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Payments", "  btPay"}));
  EXPECT_EQ(Page()->ParentFormName, "frmInvoices");
  AddPolicy("Refunds");
  ASSERT_EQ(client.Click("btOK"), 200);
  EXPECT_EQ(client.Error(), "");
  EXPECT_EQ(Stored(), (V{"Payments|btPay|0|frmInvoices", "Refunds||255|frmInvoices"}));
}

TEST_F(DesignerPage, TheTypeChoicesAndTheConfirmationsReadAsGiven) {
  Open();
  EXPECT_EQ(Page()->rgPolicyType->Items()->Items(),
            (V{"<img src=\"/gfx/disable.gif\"> Set policy type as enable/disable",
               "<img src=\"/gfx/hide.gif\"> Set policy type as show/hide",
               "<img src=\"/gfx/custom.gif\"> Set policy type as custom action",
               "<img src=\"/gfx/readonly.gif\"> Set policy type as readonly"}));
  EXPECT_EQ(Page()->btDelPolicy->ScriptEvents()->Script("OnClick"),
            "return confirm(\"Are you sure you want to delete the selected Policy?\");");
  EXPECT_EQ(Page()->btDelComp->ScriptEvents()->Script("OnClick"),
            "return confirm(\"Are you sure you want to delete the selected Component?\");");
  for (TIWButton* b : {Page()->btAddPolicy, Page()->btAddComp, Page()->btOK, Page()->btCancel})
    EXPECT_EQ(b->ScriptEvents()->Script("OnClick"), "") << b->Name();
}

TEST_F(DesignerPage, ReadOnlyOrVisibleAloneMakesATarget) {
  RegisterClass<TReadOnlyNote>().Property("ReadOnly", &TReadOnlyNote::ReadOnly,
                                          &TReadOnlyNote::SetReadOnly, false);
  RegisterClass<TVisibleMark>().Property("Visible", &TVisibleMark::Visible,
                                         &TVisibleMark::SetVisible, true);
  Host()->Named<TReadOnlyNote>("noteTerms");
  Host()->Named<TVisibleMark>("markUrgent");
  Open();
  const V keys = Keys(Page()->tvComponents);
  EXPECT_EQ(V(keys.end() - 4, keys.end()),
            (V{"TReadOnlyNote", "  noteTerms", "TVisibleMark", "  markUrgent"}));
}

// The images of the designer's trees and heading are served from the dialog's creation on.
TEST_F(DesignerPage, ItsImagesAreServed) {
  for (const char* name :
       {"disable", "hide", "custom", "readonly", "component", "comptype", "policy"}) {
    const TResource* served = TIWServerInternalFiles::Find("/gfx/" + String(name) + ".gif");
    ASSERT_NE(served, nullptr) << name;
    EXPECT_EQ(served->Name, "IW_GFX_" + String(name));
  }
}

TEST_F(DesignerPage, FreshPageWaitsForANameBeforeAddPolicy) {
  Open();
  EXPECT_EQ(Enabled(), (V{"btOK", "btCancel"}));
  EXPECT_EQ(Page()->rgPolicyType->ItemIndex(), -1);
  EXPECT_EQ(Page()->lbWarning->Caption(), "");
  TypeName("Orders");
  EXPECT_EQ(Enabled(), (V{"btAddPolicy", "btOK", "btCancel"}));
  TypeName("");
  EXPECT_EQ(Enabled(), (V{"btOK", "btCancel"}));
  EXPECT_GE(client.Click("btAddPolicy"), 400) << "a disabled button is refused";
}

TEST_F(DesignerPage, PolicyNamesCompareLettersAToZWithoutCase) {
  Open();
  AddPolicy("Orders");
  struct {
    const char* name;
    bool added;
  } cases[] = {{"orders", false},      {"ORDERS", false},      {"Orders2", true},
               {"\xC3\x84rger", true}, {"\xC3\xA4rger", true}, {"<b>&amp;", true}};
  for (const auto& c : cases) {
    int before = Page()->tvPolicies->Items()->Count();
    TIWTreeViewItem* selected = Page()->tvPolicies->Selected();
    AddPolicy(c.name);
    TIWTreeViewItem* last =
        Page()->tvPolicies->Items()->Items(Page()->tvPolicies->Items()->Count() - 1);
    if (c.added) {
      EXPECT_EQ(Page()->tvPolicies->Items()->Count(), before + 1) << c.name;
      EXPECT_EQ(Page()->lbWarning->Caption(), "") << c.name;
      EXPECT_EQ(Page()->tvPolicies->Selected(), last) << c.name;
      EXPECT_EQ(last->Caption(), HighlightedCaption(c.name));
    } else {
      EXPECT_EQ(Page()->tvPolicies->Items()->Count(), before) << c.name;
      EXPECT_EQ(Page()->lbWarning->Caption(), "Policyname already exists.") << c.name;
      EXPECT_EQ(Page()->tvPolicies->Selected(), selected) << c.name;
    }
  }
  EXPECT_EQ(Page()->edAddPolicy->Text(), "<b>&amp;");  // the box keeps its text
  EXPECT_EQ(Entry(Page()->tvPolicies, "Orders")->Caption(), "Orders");
  EXPECT_THAT(client.Html(), HasSubstr("&lt;b&gt;&amp;amp;"));
}

TEST_F(DesignerPage, AddPolicyRefusesANameThatCouldNotBeShownSafely) {
  Open();
  for (const char* name : {"bad\tname", "\xE2\x80\xAE" "evil", "\xFF"}) {
    AddPolicy(name);
    EXPECT_EQ(Page()->tvPolicies->Items()->Count(), 0) << name;
    EXPECT_THAT(Page()->lbWarning->Caption(), ::testing::StartsWith("The policy name ")) << name;
  }
  AddPolicy(String(201, 'p'));
  EXPECT_EQ(Page()->lbWarning->Caption(), "The policy name is longer than 200 characters.");
  AddPolicy("Fine");
  EXPECT_EQ(Page()->tvPolicies->Items()->Count(), 1);
}

TEST_F(DesignerPage, TheTypeGroupFollowsTheSelectedPolicy) {
  Permissions()->RecordPolicy("Drafts", "btSave", "frmOrders", kavPolicyUnset);
  Open();
  AddPolicy("Orders");
  TIWTreeViewItem* orders = Entry(Page()->tvPolicies, "Orders");
  EXPECT_EQ(orders->Image(), "");
  EXPECT_EQ(orders->Tag(), -1);
  EXPECT_FALSE(Page()->rgPolicyType->Enabled()) << "enabled only by a click on the policy";

  Select(Page()->tvPolicies, "Orders");
  EXPECT_TRUE(Page()->rgPolicyType->Enabled());
  PickType(kavPolicyShow);
  EXPECT_EQ(orders->Tag(), 1);
  for (const String& image : {orders->Image(), orders->ImageFolded(), orders->ImageUnfolded()})
    EXPECT_EQ(image, "/gfx/hide.gif");

  // Added while Orders is selected: the group stays as it was, and a pick applies to the new one.
  AddPolicy("Refunds");
  EXPECT_TRUE(Page()->rgPolicyType->Enabled());
  EXPECT_EQ(Page()->rgPolicyType->ItemIndex(), 1);
  PickType(kavPolicyReadOnly);
  EXPECT_EQ(Entry(Page()->tvPolicies, "Refunds")->Tag(), 3);
  EXPECT_EQ(orders->Tag(), 1);

  Select(Page()->tvPolicies, "Orders");
  EXPECT_EQ(Page()->rgPolicyType->ItemIndex(), 1);
  // A stored policy whose type was never chosen marks no type.
  Select(Page()->tvPolicies, "Drafts");
  EXPECT_EQ(Page()->rgPolicyType->ItemIndex(), -1);
  // A component of a policy: the group takes no input, and is not shown.
  Select(Page()->tvPolicies, "btSave", true);
  EXPECT_EQ(Page()->rgPolicyType->ItemIndex(), -1);
  EXPECT_FALSE(Page()->rgPolicyType->Visible());
  EXPECT_EQ(Enabled(), (V{"btAddPolicy", "btDelComp", "btOK", "btCancel"}));
  client.Type("rgPolicyType", "0");
  EXPECT_GE(client.Click("rgPolicyType"), 400);
  EXPECT_EQ(Entry(Page()->tvPolicies, "Drafts")->Tag(), 255);
  Select(Page()->tvPolicies, "Orders");
  EXPECT_EQ(Enabled(), (V{"btAddPolicy", "btDelPolicy", "rgPolicyType", "btOK", "btCancel"}));
}

TEST_F(DesignerPage, AddComponentPutsComponentsUnderTheSelectedPolicy) {
  Open();
  AddPolicy("Orders");
  Select(Page()->tvComponents, "TIWButton");
  EXPECT_FALSE(Page()->btAddComp->Enabled()) << "a class entry is no component";
  Select(Page()->tvComponents, "btPrint", true);
  EXPECT_TRUE(Page()->btAddComp->Enabled());
  ASSERT_EQ(client.Click("btAddComp"), 200);
  ASSERT_EQ(client.Click("btAddComp"), 200);  // nothing checks for a repeat
  Select(Page()->tvComponents, "btSave", true);
  ASSERT_EQ(client.Click("btAddComp"), 200);
  EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Orders", "  btPrint", "  btPrint", "  btSave"}));
  TIWTreeViewItem* orders = Entry(Page()->tvPolicies, "Orders");
  EXPECT_EQ(Page()->tvPolicies->Selected(), orders);
  EXPECT_EQ(orders->Caption(), HighlightedCaption("Orders"));
  TIWTreeViewItem* added = Page()->tvPolicies->Items()->Items(3);
  EXPECT_EQ(added->Caption(), "btSave");
  EXPECT_EQ(added->Image(), "/gfx/component.gif");
  EXPECT_EQ(added->Tag(), -1);
  EXPECT_TRUE(Page()->btAddComp->Enabled());

  Select(Page()->tvPolicies, "btPrint", true);
  EXPECT_FALSE(Page()->btAddComp->Enabled()) << "components go into a policy only";
  ASSERT_EQ(client.Click("btDelComp"), 200);
  EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Orders", "  btPrint", "  btSave"}));
  EXPECT_EQ(Page()->tvPolicies->Selected(), nullptr);
  EXPECT_EQ(Enabled(), (V{"btAddPolicy", "btOK", "btCancel"}));
  EXPECT_EQ(Stored(), V{}) << "nothing is stored before OK";
}

TEST_F(DesignerPage, DeletePolicyRemovesTheStoredPolicyAtOnce) {
  Permissions()->RecordPolicy("Refunds", "btSave", "frmOrders", kavPolicyCustom);
  Permissions()->RecordPolicy("Notes", "edNote", "frmOrders", kavPolicyReadOnly);
  PermissionTable()->Close();
  Open();
  AddPolicy("Unsaved");
  Select(Page()->tvPolicies, "Refunds");
  ASSERT_EQ(client.Click("btDelPolicy"), 200);
  EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Notes", "  edNote", "Unsaved"}));
  EXPECT_EQ(Page()->tvPolicies->Selected(), nullptr);
  EXPECT_EQ(Enabled(), (V{"btAddPolicy", "btOK", "btCancel"}));
  EXPECT_EQ(Stored(), (V{"Notes|edNote|3|frmOrders"}));
  EXPECT_FALSE(PermissionTable()->Active()) << "opened for the deletion only";

  Select(Page()->tvPolicies, "Unsaved");  // not stored: only the entry goes
  ASSERT_EQ(client.Click("btDelPolicy"), 200);
  EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Notes", "  edNote"}));
  EXPECT_EQ(Stored(), (V{"Notes|edNote|3|frmOrders"}));

  ASSERT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_EQ(Stored(), (V{"Notes|edNote|3|frmOrders"}));
  EXPECT_EQ(Collection(), (V{"Refunds|btSave|2", "Notes|edNote|3"}));
}

TEST_F(DesignerPage, OKRecordsEveryPolicyInTreeOrder) {
  Permissions()->RecordPolicy("Refunds", "btSave", "frmOrders", kavPolicyCustom);
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "table open" : "table closed");
    if (open)
      PermissionTable()->Open();
    else
      PermissionTable()->Close();
    Open();
    AddPolicy("P" + IntToStr(open));
    Select(Page()->tvComponents, "btSave", true);
    ASSERT_EQ(client.Click("btAddComp"), 200);
    Select(Page()->tvComponents, "btPrint", true);
    ASSERT_EQ(client.Click("btAddComp"), 200);
    AddPolicy("Empty" + IntToStr(open));
    ASSERT_EQ(client.Click("btOK"), 200);
    EXPECT_EQ(client.ActiveForm(), Host());
    EXPECT_EQ(PermissionTable()->Active(), open);
  }
  EXPECT_EQ(Stored(), (V{"Refunds|btSave|2|frmOrders", "P0|btSave,btPrint|255|frmOrders",
                         "Empty0||255|frmOrders", "P1|btSave,btPrint|255|frmOrders",
                         "Empty1||255|frmOrders"}));
  EXPECT_EQ(Collection(), (V{"Refunds|btSave|2", "P0|btSave,btPrint|255", "Empty0||255",
                             "P1|btSave,btPrint|255", "Empty1||255"}));
}

TEST_F(DesignerPage, OKWithAnEmptyTreeEmptiesTheCollection) {
  Permissions()->RecordPolicy("Refunds", "btSave", "frmOrders", kavPolicyCustom);
  Open();
  Select(Page()->tvPolicies, "Refunds");
  ASSERT_EQ(client.Click("btDelPolicy"), 200);
  ASSERT_EQ(client.Click("btOK"), 200);
  EXPECT_EQ(Collection(), V{});
  EXPECT_EQ(Stored(), V{});
}

TEST_F(DesignerPage, AFailedRecordingKeepsThePageOpenAndTheTableAsItWas) {
  Permissions()->RecordPolicy("Shared", "btX", "frmOther", kavPolicyShow);
  PermissionTable()->Close();
  Open();
  AddPolicy("First");
  AddPolicy("Shared");
  ASSERT_EQ(client.Click("btOK"), 200);
  EXPECT_EQ(client.Error(), "The policy Shared already governs the form frmOther");
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
  EXPECT_FALSE(PermissionTable()->Active());
  EXPECT_EQ(Collection(), (V{"First||255", "Shared||255"}));
  EXPECT_EQ(Stored(), (V{"Shared|btX|1|frmOther", "First||255|frmOrders"}));
}

TEST_F(DesignerPage, APageWhoseFormPolicyHasNoTableReportsItAndStaysOpen) {
  Open();
  AddPolicy("Orders");
  Host()->FormPolicy->SetSecurityManager(nullptr);
  for (const char* button : {"btDelPolicy", "btOK"}) {
    ASSERT_EQ(client.Click(button), 200);
    EXPECT_EQ(client.Error(), "The form policy has no SecurityManager") << button;
    EXPECT_EQ(Keys(Page()->tvPolicies), (V{"Orders"}));
  }
  Host()->FormPolicy->Free();
  ASSERT_EQ(client.Click("btOK"), 200);
  EXPECT_EQ(client.Error(), "The form policy designer has no form policy");
  EXPECT_EQ(Page()->FormPolicy(), nullptr);
}

TEST_F(DesignerPage, AsTheMainFormWithoutAFormPolicyItFailsClearlyAndGivesWay) {
  RegisterIWFormPolicyDesigner();  // an application that registers no main form of its own
  TIWServerController otherController;
  TIWTestClient other(otherController);
  other.Start();
  TIWAppForm* first = other.ActiveForm();
  const int64_t firstSerial = first->Serial();
  ASSERT_EQ(first->ClassName(), "TIWFormPolicyDesigner");
  ASSERT_EQ(other.KeyUp("edAddPolicy", "Orders"), 200);
  ASSERT_EQ(other.Click("btAddPolicy"), 200);
  for (const char* button : {"btDelPolicy", "btOK"}) {
    ASSERT_EQ(other.Click(button), 200);
    EXPECT_EQ(other.Error(), "The form policy designer has no form policy") << button;
    EXPECT_EQ(other.ActiveForm(), first);
  }
  ASSERT_EQ(other.Click("btCancel"), 200);
  EXPECT_EQ(other.Application().FormCount(), 1);
  EXPECT_EQ(other.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
  EXPECT_NE(other.ActiveForm()->Serial(), firstSerial);
  EXPECT_EQ(other.Error(), "");
  TIWAppForm::SetAsMainForm<TOrdersForm>();
}

TEST(FormPolicyDesignerRegistration, AMainFormRegisteredAfterThePackageInitWins) {
  InitializePackage();
  RegisterClass<TOrdersForm>();
  TIWAppForm::SetAsMainForm<TOrdersForm>();
  InitializePackage();  // once per process: a repeat changes nothing
  EXPECT_EQ(TIWAppForm::MainFormClass(), TOrdersForm::StaticClass());
  // The package's own registration, run after the application's, takes over.
  RegisterIWFormPolicyDesigner();
  EXPECT_EQ(TIWAppForm::MainFormClass(), TIWFormPolicyDesigner::StaticClass());
  TIWAppForm::SetAsMainForm<TOrdersForm>();
}

}  // namespace kav
