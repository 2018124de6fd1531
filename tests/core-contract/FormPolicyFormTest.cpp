#include <gtest/gtest.h>

#include <functional>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/ufrmFormPolicy.h>
#include <kav/platform/forms/Forms.h>

namespace kav {

namespace {
// "Name:type(child,child)" for each policy node.
String Outline(const TTreeView* tree) {
  String out;
  const TTreeNodes& items = tree->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    const TTreeNode* policy = items.TopLevelItem(i);
    out += (i ? " " : "") + policy->Text() + ":" + IntToStr(policy->ImageIndex()) + "(";
    for (int j = 0; j < policy->Count(); ++j) out += (j ? "," : "") + policy->Item(j)->Text();
    out += ")";
  }
  return out;
}

struct FormPolicyForm : ::testing::Test {
  void SetUp() override {
    RegisterForms();
    TTreeNodes& offered = form->tvComponents()->Items();
    TTreeNode* buttons = offered.AddChild(nullptr, "TIWButton");
    offered.AddChild(buttons, "btSave");
    offered.AddChild(buttons, "btDelete");
    offered.AddChild(offered.AddChild(nullptr, "TIWEdit"), "edTotal");
  }
  TOwned<TfrmFormPolicy> form{new TfrmFormPolicy(nullptr)};
};
}  // namespace

TEST_F(FormPolicyForm, APersonAddsRenamesTypesFillsAndRemovesPolicies) {
  TTreeNode* edit = form->AddPolicy("EditOrders");
  TTreeNode* costs = form->AddPolicy("SeeCosts");
  EXPECT_EQ(Outline(form->tvPolicies()), "EditOrders:255() SeeCosts:255()");

  form->SetPolicyType(edit, kavPolicyReadOnly);
  EXPECT_EQ(edit->SelectedIndex(), kavPolicyReadOnly);
  form->AddComponentToPolicy(edit, "BTSAVE");  // takes the offered name's case
  form->AddComponentToPolicy(edit, "edTotal");
  form->AddComponentToPolicy(edit, "btSave");  // held already: stays where it is
  EXPECT_EQ(edit->Item(0)->ImageIndex(), kavComponentImage);
  form->RenamePolicy(costs, "ViewCosts");
  form->RenamePolicy(costs, "ViewCosts");  // its own name
  EXPECT_EQ(Outline(form->tvPolicies()), "EditOrders:3(btSave,edTotal) ViewCosts:255()");

  form->RemoveComponentFromPolicy(edit->Item(0));
  form->RemovePolicy(form->FindPolicy("ViewCosts"));
  EXPECT_EQ(Outline(form->tvPolicies()), "EditOrders:3(edTotal)");
  EXPECT_EQ(form->FindPolicy("editorders"), nullptr);  // names match exactly
}

TEST_F(FormPolicyForm, RefusalsChangeNothing) {
  TTreeNode* edit = form->AddPolicy("EditOrders");
  form->AddComponentToPolicy(edit, "btSave");
  TTreeNode* other = form->AddPolicy("Other");
  TTreeNode* classNode = form->tvComponents()->Items().TopLevelItem(0);
  const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
      {"empty name", [&] { form->AddPolicy(""); }},
      {"name taken", [&] { form->AddPolicy("EditOrders"); }},
      {"rename to a taken name", [&] { form->RenamePolicy(other, "EditOrders"); }},
      {"rename to empty", [&] { form->RenamePolicy(edit, ""); }},
      {"unknown type", [&] { form->SetPolicyType(edit, 4); }},
      {"component not offered", [&] { form->AddComponentToPolicy(edit, "lbGone"); }},
      {"class name is no component", [&] { form->AddComponentToPolicy(edit, "TIWButton"); }},
      {"node of the other tree", [&] { form->RemovePolicy(classNode); }},
      {"component node as policy", [&] { form->SetPolicyType(edit->Item(0), 1); }},
      {"policy as component", [&] { form->RemoveComponentFromPolicy(edit); }},
      {"no node", [&] { form->RenamePolicy(nullptr, "X"); }},
  };
  for (const auto& [what, refusal] : refusals) {
    EXPECT_THROW(refusal(), EInvalidOperation) << what;
    EXPECT_EQ(Outline(form->tvPolicies()), "EditOrders:255(btSave) Other:255()") << what;
  }
}

TEST_F(FormPolicyForm, OKAcceptsAndCancelDoesNot) {
  for (auto [button, expected] : {std::pair{form->btnOK(), mrOk}, {form->btnCancel(), mrCancel}}) {
    TModalHost previous = SetModalHost([button](TForm&) { button->Click(); });
    EXPECT_EQ(form->ShowModal(), expected);
    SetModalHost(std::move(previous));
  }
}

}  // namespace kav
