#include <gtest/gtest.h>

#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWFormPolicyDlg.h>

namespace kav {

namespace {
// The package's images must be registered before a dialog is made.
struct PackageReady {
  PackageReady() { InitializePackage(); }
};

struct IgnoreList : ::testing::Test, PackageReady {
  TOwned<TComponent> form{new TComponent(nullptr)};
  TkavIWFormPolicyDlg* dlg = new TkavIWFormPolicyDlg(form.get());
  TControlCollection* list = dlg->IgnoreList();
  TComponent* Named(const String& name) {
    auto* c = new TComponent(form.get());
    c->SetName(name);
    return c;
  }
};
}  // namespace

TEST_F(IgnoreList, IdentityNotNamesAndDisplayNames) {
  TOwned<TComponent> otherForm(new TComponent(nullptr));
  auto* twin = new TComponent(otherForm.get());
  twin->SetName("btSave");
  TComponent* save = Named("btSave");
  EXPECT_FALSE(list->IsIgnored(save));  // an empty list ignores nothing
  list->Add();
  list->Add()->SetComponent(save);
  list->Add()->SetComponent(save);
  EXPECT_TRUE(list->IsIgnored(save));
  EXPECT_FALSE(list->IsIgnored(twin));
  EXPECT_EQ(list->GetItem(0)->GetDisplayName(), "Item 0");
  EXPECT_EQ(list->GetItem(1)->GetDisplayName(), "btSave");
}

TEST_F(IgnoreList, SetItemCopiesTheReferenceIntoTheSameObject) {
  TComponent* a = Named("a");
  TComponent* b = Named("b");
  for (TComponent* c : {a, a, a}) list->Add()->SetComponent(c);
  TControlItem* third = list->GetItem(2);
  TControlCollection other(nullptr);
  other.Add()->SetComponent(b);
  list->SetItem(2, other.GetItem(0));
  EXPECT_EQ(list->GetItem(2), third);
  EXPECT_EQ(third->Component(), b);
  TStringList notAnItem;
  EXPECT_THROW(third->Assign(&notAnItem), EInvalidCast);
  EXPECT_EQ(third->Component(), b);
  EXPECT_THROW(list->Insert(4), EListError);
}

TEST_F(IgnoreList, ItemsForgetADestroyedComponent) {
  TComponent* gone = Named("gone");
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* elsewhere = new TComponent(module.get());
  list->Add()->SetComponent(gone);
  list->Add()->SetComponent(elsewhere);
  gone->Free();
  module.reset();
  EXPECT_EQ(list->GetItem(0)->Component(), nullptr);
  EXPECT_EQ(list->GetItem(1)->Component(), nullptr);
  EXPECT_EQ(list->GetItem(0)->GetDisplayName(), "Item 0");
}

TEST_F(IgnoreList, SurvivesSavingAndLoadingItsForm) {
  form->SetName("frmOrders");
  dlg->SetName("FormPolicyDlg1");
  // Both components are written after the dialog that refers to them.
  list->Add()->SetComponent(Named("btSave"));
  list->Add();
  list->Add()->SetComponent(Named("edNote"));
  String stored = WriteComponent(form.get());
  TOwned<TComponent> loaded = ReadRootComponent(stored, "frmOrders.form.json");
  auto* copy = As<TkavIWFormPolicyDlg>(loaded->FindComponent("FormPolicyDlg1"));
  ASSERT_NE(copy, nullptr);
  TControlCollection* items = copy->IgnoreList();
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->GetItem(0)->Component(), loaded->FindComponent("btSave"));
  EXPECT_EQ(items->GetItem(1)->Component(), nullptr);
  EXPECT_EQ(items->GetItem(2)->Component(), loaded->FindComponent("edNote"));
  EXPECT_EQ(WriteComponent(loaded.get()), stored);
}

}  // namespace kav
