#include <kav/design/uIWFormPolicyDesignerProp.h>

#include <kav/design/DesignTables.h>

namespace kav {

namespace {
TkavFormPolicy* FormPolicyOf(TkavPolicy* policies) {
  return As<TkavFormPolicy>(policies->GetOwner());
}

// The form whose policies the form policy holds: the one it sits on.
const String& GovernedFormName(const TkavFormPolicy* formPolicy) {
  if (!formPolicy->Owner()) throw EPropertyError("The form policy sits on no form");
  return formPolicy->Owner()->Name();
}

bool IsOffered(const TComponent* component) {
  const TClassInfo* cls = component->ClassType();
  return cls->PublishesProperty("Enabled") || cls->PublishesProperty("Visible") ||
         cls->PublishesProperty("TabVisible");
}

void SetImage(TTreeNode* node, int image) {
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
}

// Load replaces the collection with the stored policies; an edit that is not accepted puts
// back what the form held.
class TPoliciesSnapshot {
 public:
  explicit TPoliciesSnapshot(TkavPolicy* policies)
      : FPolicies(policies), FBefore(FormPolicyOf(policies)) {
    FBefore.Assign(policies);
  }
  ~TPoliciesSnapshot() {
    if (!FAccepted) FPolicies->Assign(&FBefore);
  }
  void Accept() { FAccepted = true; }

 private:
  TkavPolicy* FPolicies;
  TkavPolicy FBefore;
  bool FAccepted = false;
};
}  // namespace

void TkavIWFormPolicyProperty::Edit() {
  TkavPolicy* policies = EditedPolicies();
  TkavFormPolicy* formPolicy = FormPolicyOf(policies);
  CheckedPermissionTable(formPolicy);
  TOwned<TfrmFormPolicy> designer(new TfrmFormPolicy(nullptr));
  TPoliciesSnapshot snapshot(policies);
  AddComponents(*designer);
  formPolicy->Load(GovernedFormName(formPolicy));
  AddPolicies(*designer, policies);
  if (designer->ShowModal() != mrOk) return;
  SavePolicies(*designer, policies);
  snapshot.Accept();
  Modified();
}

TPropertyAttributes TkavIWFormPolicyProperty::GetAttributes() {
  TPropertyAttributes attributes = TPropertyEditor::GetAttributes() | paDialog | paRevertable;
  attributes.Exclude(paSubProperties);
  return attributes;
}

void TkavIWFormPolicyProperty::AddComponents(TfrmFormPolicy& designer) {
  TComponent* form = DesignedForm();
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    if (IsOffered(component)) AddToList(designer, component->Name(), component->ClassName());
  }
  TTreeView* tree = designer.tvComponents();
  tree->FullExpand();
  if (tree->Items().TopLevelCount() > 0) tree->SetSelected(tree->Items().TopLevelItem(0));
  tree->AlphaSort();
}

void TkavIWFormPolicyProperty::AddToList(TfrmFormPolicy& designer, const String& componentName,
                                         const String& className) {
  if (componentName.empty() || className.empty()) return;
  TTreeNodes& items = designer.tvComponents()->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    if (items.TopLevelItem(i)->Text() != className) continue;
    items.AddChild(items.TopLevelItem(i), componentName);
    return;
  }
  TTreeNode* classNode = items.AddChild(nullptr, className);
  SetImage(classNode, GetClassImage(className));
  items.AddChild(classNode, componentName);
}

int TkavIWFormPolicyProperty::GetClassImage(const String& className) {
  struct TClassImage {
    const char* UpperName;
    int Image;
  };
  static constexpr TClassImage kImages[] = {
      {"TLABEL", 1},   {"TDBTEXT", 1},    {"TBUTTON", 3},     {"TBITBTN", 3},      {"TEDIT", 2},
      {"TDBEDIT", 2},  {"TCHECKBOX", 4},  {"TDBCHECKBOX", 4}, {"TRADIOBUTTON", 5}, {"TMENUITEM", 6},
      {"TLISTBOX", 7}, {"TDBLISTBOX", 7}, {"TMEMO", 8},       {"TDBMEMO", 8},
  };
  String upper = UpperCaseAZ(className);
  for (const TClassImage& entry : kImages)
    if (upper == entry.UpperName) return entry.Image;
  return 9;
}

void TkavIWFormPolicyProperty::AddPolicies(TfrmFormPolicy& designer, TkavPolicy* policies) {
  TComponent* form = DesignedForm();
  TTreeNodes& items = designer.tvPolicies()->Items();
  for (int i = 0; i < policies->Count(); ++i) {
    TkavPolicyItem* policy = policies->GetItem(i);
    TTreeNode* policyNode = items.AddChild(nullptr, policy->GetPolicyName());
    SetImage(policyNode, policy->PolicyType());
    for (const String& name : policy->Components()->Items())
      if (form->FindComponent(name)) SetImage(items.AddChild(policyNode, name), kavComponentImage);
  }
  designer.tvPolicies()->FullExpand();
}

void TkavIWFormPolicyProperty::SavePolicies(TfrmFormPolicy& designer, TkavPolicy* policies) {
  TkavFormPolicy* formPolicy = FormPolicyOf(policies);
  TTablesOpenForEdit open({CheckedPermissionTable(formPolicy)});
  TkavPermissionBindary* permissions = formPolicy->GetSecurityManager()->PermissionBindary();
  const String& formName = DesignedForm()->Name();
  TkavPolicy saved(formPolicy);
  const TTreeNodes& items = designer.tvPolicies()->Items();
  // A refusal part way would leave the table half written.
  for (int i = 0; i < items.TopLevelCount(); ++i)
    permissions->CheckPolicyFormName(items.TopLevelItem(i)->Text(), formName);
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    const TTreeNode* node = items.TopLevelItem(i);
    TkavPolicyItem* policy = saved.Add();
    policy->SetPolicyName(node->Text());
    policy->SetPolicyType(static_cast<uint8_t>(node->ImageIndex() & 0xFF));
    for (int j = 0; j < node->Count(); ++j) policy->Components()->Add(node->Item(j)->Text());
    permissions->RecordPolicy(policy->GetPolicyName(), policy->Components()->Join(","), formName,
                              policy->PolicyType());
  }
  for (int i = 0; i < policies->Count(); ++i) {
    const String& name = policies->GetItem(i)->GetPolicyName();
    if (!designer.FindPolicy(name)) formPolicy->Remove(GovernedFormName(formPolicy), name);
  }
  policies->Assign(&saved);
}

TComponent* TkavIWFormPolicyProperty::DesignedForm() const {
  TComponent* form = Designer() ? Designer()->Root() : nullptr;
  if (!form) throw EPropertyError("No form is being designed");
  return form;
}

TkavPolicy* TkavIWFormPolicyProperty::EditedPolicies() const {
  return As<TkavPolicy>(GetPropInfo()->GetObject(GetComponent(0)));
}

}  // namespace kav
