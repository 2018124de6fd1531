#include <kav/core-contract/ufrmFormPolicy.h>

#include <kav/core-contract/uKavFormPolicy.h>

namespace kav {

namespace {
template <class T>
T* AddControl(TComponent* owner, const String& name) {
  T* control = new T(owner);
  control->SetName(name);
  return control;
}

TButton* AddButton(TForm* form, const String& name, const String& caption, TModalResult result) {
  auto* button = AddControl<TButton>(form, name);
  button->SetCaption(caption);
  button->SetModalResult(result);
  return button;
}

TTreeNode* FindChild(const TTreeNode* parent, const String& text) {
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Item(i)->Text() == text) return parent->Item(i);
  return nullptr;
}
}  // namespace

TfrmFormPolicy::TfrmFormPolicy(TComponent* owner) : TForm(owner) {
  SetName("frmFormPolicy");
  SetCaption("Form Policy");
  SetClientWidth(560);
  SetClientHeight(400);
  SetPosition(poScreenCenter);
  FPolicies = AddControl<TTreeView>(this, "tvPolicies");
  FComponents = AddControl<TTreeView>(this, "tvComponents");
  FOK = AddButton(this, "btnOK", "OK", mrOk);
  FOK->SetDefault(true);
  FCancel = AddButton(this, "btnCancel", "Cancel", mrCancel);
}

TTreeNode* TfrmFormPolicy::FindPolicy(const String& name) const {
  const TTreeNodes& items = FPolicies->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i)
    if (items.TopLevelItem(i)->Text() == name) return items.TopLevelItem(i);
  return nullptr;
}

TTreeNode* TfrmFormPolicy::AddPolicy(const String& name) {
  CheckNewName(name);
  TTreeNode* policy = FPolicies->Items().AddChild(nullptr, name);
  policy->SetImageIndex(kavPolicyUnset);
  policy->SetSelectedIndex(kavPolicyUnset);
  return policy;
}

void TfrmFormPolicy::RenamePolicy(TTreeNode* policy, const String& name) {
  CheckPolicyNode(policy);
  if (policy->Text() == name) return;
  CheckNewName(name);
  policy->SetText(name);
}

void TfrmFormPolicy::RemovePolicy(TTreeNode* policy) {
  CheckPolicyNode(policy);
  policy->Delete();
}

void TfrmFormPolicy::SetPolicyType(TTreeNode* policy, uint8_t type) {
  CheckPolicyNode(policy);
  if (type > kavPolicyReadOnly) throw EInvalidOperation("Unknown policy type " + IntToStr(type));
  policy->SetImageIndex(type);
  policy->SetSelectedIndex(type);
}

TTreeNode* TfrmFormPolicy::AddComponentToPolicy(TTreeNode* policy, const String& componentName) {
  CheckPolicyNode(policy);
  const TTreeNode* offered = FindOfferedComponent(componentName);
  if (!offered) throw EInvalidOperation("The form offers no component " + componentName);
  if (TTreeNode* held = FindChild(policy, offered->Text())) return held;
  TTreeNode* component = FPolicies->Items().AddChild(policy, offered->Text());
  component->SetImageIndex(kavComponentImage);
  component->SetSelectedIndex(kavComponentImage);
  policy->Expand(false);
  return component;
}

void TfrmFormPolicy::RemoveComponentFromPolicy(TTreeNode* component) {
  if (!component || component->TreeView() != FPolicies || component->Level() != 1)
    throw EInvalidOperation("Not a component of a policy");
  component->Delete();
}

void TfrmFormPolicy::CheckPolicyNode(const TTreeNode* node) const {
  if (!node || node->TreeView() != FPolicies || node->Level() != 0)
    throw EInvalidOperation("Not a policy of this designer");
}

void TfrmFormPolicy::CheckNewName(const String& name) const {
  if (name.empty()) throw EInvalidOperation("A policy needs a name");
  if (FindPolicy(name)) throw EInvalidOperation("There is a policy named " + name + " already");
}

const TTreeNode* TfrmFormPolicy::FindOfferedComponent(const String& name) const {
  const TTreeNodes& items = FComponents->Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    const TTreeNode* cls = items.TopLevelItem(i);
    for (int j = 0; j < cls->Count(); ++j)
      if (SameText(cls->Item(j)->Text(), name)) return cls->Item(j);
  }
  return nullptr;
}

}  // namespace kav
