#include <kav/runtime/uIWFormPolicyDesigner.h>

#include <kav/core-contract/uKavNameGuard.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWKeyedTree.h>

namespace kav {

namespace {
const char* const kComponentImage = "/gfx/component.gif";

// Opens a table for the length of one operation when it was closed, and closes it again also
// when the operation fails.
class TOpenForOperation {
 public:
  explicit TOpenForOperation(TDataSet* ds) : FDataSet(ds), FWasOpen(ds->Active()) {
    if (!FWasOpen) ds->Open();
  }
  ~TOpenForOperation() {
    if (!FWasOpen) FDataSet->Close();
  }
  TOpenForOperation(const TOpenForOperation&) = delete;
  TOpenForOperation& operator=(const TOpenForOperation&) = delete;

 private:
  TDataSet* FDataSet;
  bool FWasOpen;
};

bool IsPolicy(const TIWTreeViewItem* entry) {
  return entry && !entry->Parent();
}
bool IsChild(const TIWTreeViewItem* entry) {
  return entry && entry->Parent();
}

// The type group can mark only the four types; a stored code outside them marks none.
int MarkedTypeOf(const TIWTreeViewItem* policy, const TIWRadioGroup* group) {
  int code = policy->Tag();
  return code >= 0 && code < group->Items()->Count() ? code : -1;
}

// The policy's components as the permissions table stores them: in tree order, joined by ","
// with no spaces.
String JoinComponents(const TIWTreeViewItem* policy, TkavPolicyItem* target) {
  String text;
  for (const TIWTreeViewItem* child : policy->Children()) {
    const String& key = ItemKey(child);
    text = text.empty() ? key : text + "," + key;
    target->Components()->Add(key);
  }
  return text;
}
}  // namespace

String PolicyTypeImage(int policyType) {
  switch (policyType) {
    case kavPolicyEnable:
      return "/gfx/disable.gif";
    case kavPolicyShow:
      return "/gfx/hide.gif";
    case kavPolicyCustom:
      return "/gfx/custom.gif";
    case kavPolicyReadOnly:
      return "/gfx/readonly.gif";
    default:
      return {};
  }
}

TIWFormPolicyDesigner::TIWFormPolicyDesigner(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWFORMPOLICYDESIGNER");
  IWRegion1 = DefinedComponent<TIWRegion>("IWRegion1");
  tvPolicies = DefinedComponent<TIWTreeView>("tvPolicies");
  tvComponents = DefinedComponent<TIWTreeView>("tvComponents");
  btAddPolicy = DefinedComponent<TIWButton>("btAddPolicy");
  btDelPolicy = DefinedComponent<TIWButton>("btDelPolicy");
  rgPolicyType = DefinedComponent<TIWRadioGroup>("rgPolicyType");
  btAddComp = DefinedComponent<TIWButton>("btAddComp");
  btDelComp = DefinedComponent<TIWButton>("btDelComp");
  btOK = DefinedComponent<TIWButton>("btOK");
  btCancel = DefinedComponent<TIWButton>("btCancel");
  lbPolicies = DefinedComponent<TIWLabel>("lbPolicies");
  lbComponents = DefinedComponent<TIWLabel>("lbComponents");
  edAddPolicy = DefinedComponent<TIWEdit>("edAddPolicy");
  IWRegion2 = DefinedComponent<TIWRegion>("IWRegion2");
  lbFormPolicy = DefinedComponent<TIWLabel>("lbFormPolicy");
  lbWarning = DefinedComponent<TIWLabel>("lbWarning");
  IWImageFile1 = DefinedComponent<TIWImageFile>("IWImageFile1");
}

void TIWFormPolicyDesigner::SetFormPolicy(TkavFormPolicy* formPolicy) {
  ReferTo(FKAVFormPolicy, formPolicy);
}

void TIWFormPolicyDesigner::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation != opRemove || component != FKAVFormPolicy) return;
  if (FKavPolicy && FKavPolicy->GetOwner() == component) FKavPolicy = nullptr;
  FKAVFormPolicy = nullptr;
}

void TIWFormPolicyDesigner::IWAppFormCreate(TObject*) {
  PoliciesIndex = -1;
  ComponentsIndex = -1;
  rgPolicyType->SetItemIndex(-1);
  lbWarning->SetCaption("");
  btAddPolicy->SetEnabled(false);
}

// The type group's second state is its visibility: hidden while a component of a policy is
// selected, so it can take no input then.
void TIWFormPolicyDesigner::IWAppFormRender(TObject*) {
  if (PoliciesIndex == -1) {
    btDelPolicy->SetEnabled(false);
    rgPolicyType->SetEnabled(false);
    btDelComp->SetEnabled(false);
  } else {
    TIWTreeViewItem* entry = tvPolicies->Items()->Items(PoliciesIndex);
    tvPolicies->SetSelected(entry);
    btDelPolicy->SetEnabled(IsPolicy(entry));
    rgPolicyType->SetVisible(IsPolicy(entry));
    btDelComp->SetEnabled(IsChild(entry));
  }
  btAddComp->SetEnabled(PoliciesIndex >= 0 && ComponentsIndex >= 0 &&
                        IsPolicy(tvPolicies->Selected()) && IsChild(tvComponents->Selected()));
}

void TIWFormPolicyDesigner::edAddPolicyAsyncKeyUp(TObject*) {
  btAddPolicy->SetEnabled(!edAddPolicy->Text().empty());
}

void TIWFormPolicyDesigner::tvPoliciesTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvPolicies, PoliciesIndex, item);
  rgPolicyType->SetEnabled(IsPolicy(item));
  rgPolicyType->SetItemIndex(IsPolicy(item) ? MarkedTypeOf(item, rgPolicyType) : -1);
}

void TIWFormPolicyDesigner::tvComponentsTreeItemClick(TObject*, TIWTreeViewItem* item) {
  SelectItem(tvComponents, ComponentsIndex, item);
}

bool TIWFormPolicyDesigner::PolicyNameTaken(const String& name) const {
  for (int i = 0; i < tvPolicies->Items()->Count(); ++i) {
    const TIWTreeViewItem* entry = tvPolicies->Items()->Items(i);
    if (IsPolicy(entry) && SameText(ItemKey(entry), name)) return true;
  }
  return false;
}

void TIWFormPolicyDesigner::btAddPolicyClick(TObject*) {
  const String name = edAddPolicy->Text();
  if (name.empty()) return;
  if (PolicyNameTaken(name)) {
    lbWarning->SetCaption("Policyname already exists.");
    return;
  }
  // A policy is stored as a permission: its name follows the same rules, checked now rather
  // than when OK stores it.
  try {
    TkavSecurityManager* manager = FKAVFormPolicy ? FKAVFormPolicy->SecurityManager() : nullptr;
    CheckName(name, "policy name", manager ? manager->MaxNameLength() : kavDefaultMaxNameLength);
  } catch (const EkavSecurityError& refused) {
    lbWarning->SetCaption(refused.what());
    return;
  }
  TIWTreeViewItem* policy = AddKeyedItem(tvPolicies, nullptr, name, "", kiAllReferences);
  policy->SetTag(-1);
  SelectItem(tvPolicies, PoliciesIndex, policy);
  lbWarning->SetCaption("");
}

void TIWFormPolicyDesigner::rgPolicyTypeClick(TObject*) {
  if (PoliciesIndex < 0) return;
  TIWTreeViewItem* policy = tvPolicies->Items()->Items(PoliciesIndex);
  const int code = rgPolicyType->ItemIndex();
  policy->SetTag(code);
  const String image = PolicyTypeImage(code);
  if (image.empty()) return;
  policy->SetImage(image);
  policy->SetImageFolded(image);
  policy->SetImageUnfolded(image);
}

// The policy keeps both the selection and the highlight: the new component entry is not
// highlighted, so the highlight always shows what the buttons act on.
void TIWFormPolicyDesigner::btAddCompClick(TObject*) {
  if (PoliciesIndex == -1 || ComponentsIndex == -1) return;
  const String& name = ItemKey(tvComponents->Items()->Items(ComponentsIndex));
  TIWTreeViewItem* policy = tvPolicies->Items()->Items(PoliciesIndex);
  AddKeyedItem(tvPolicies, policy, name, kComponentImage, kiPlainOnly)->SetTag(-1);
}

void TIWFormPolicyDesigner::btDelCompClick(TObject*) {
  if (PoliciesIndex < 0) return;
  TIWTreeViewItem* entry = tvPolicies->Items()->Items(PoliciesIndex);
  ClearSelection(tvPolicies, PoliciesIndex);
  entry->Free();
}

void TIWFormPolicyDesigner::btDelPolicyClick(TObject*) {
  if (PoliciesIndex == -1) return;
  TIWTreeViewItem* policy = tvPolicies->Selected();
  if (!policy) return;
  const String name = ItemKey(policy);
  {
    TOpenForOperation open(PermissionTable());
    if (PermissionBindary()->Locate(name) && FKAVFormPolicy)
      FKAVFormPolicy->Remove(FFormName, name);
  }
  ClearSelection(tvPolicies, PoliciesIndex);
  policy->Free();
}

void TIWFormPolicyDesigner::btOKClick(TObject*) {
  SavePolicies();
  Release();
}

void TIWFormPolicyDesigner::btCancelClick(TObject*) {
  Release();
}

TkavPermissionBindary* TIWFormPolicyDesigner::PermissionBindary() const {
  if (!FKavPolicy) throw EkavSecurityError("The form policy designer has no form policy");
  auto* formPolicy = dynamic_cast<TkavFormPolicy*>(FKavPolicy->GetOwner());
  if (!formPolicy || !formPolicy->GetSecurityManager())
    throw EkavSecurityError("The form policy has no SecurityManager");
  return formPolicy->GetSecurityManager()->PermissionBindary();
}

TDataSet* TIWFormPolicyDesigner::PermissionTable() const {
  TDataSet* ds = PermissionBindary()->DataSet();
  if (!ds) throw EkavSecurityError("The SecurityManager's PermissionBindary has no DataSet");
  return ds;
}

void TIWFormPolicyDesigner::SavePolicies() {
  TkavPermissionBindary* permissions = PermissionBindary();
  TOpenForOperation open(PermissionTable());
  FKavPolicy->Clear();
  const int count = tvPolicies->Items()->Count();
  for (int i = 0; i < count; ++i) {
    const TIWTreeViewItem* entry = tvPolicies->Items()->Items(i);
    if (!IsPolicy(entry)) continue;
    TkavPolicyItem* policy = FKavPolicy->Add();
    policy->SetPolicyName(ItemKey(entry));
    // A policy whose type was never chosen carries -1, stored as 255.
    policy->SetPolicyType(static_cast<uint8_t>(entry->Tag()));
    const String components = JoinComponents(entry, policy);
    permissions->RecordPolicy(policy->GetPolicyName(), components, ParentFormName,
                              policy->PolicyType());
  }
}

void RegisterIWFormPolicyDesigner() {
  using F = TIWFormPolicyDesigner;
  RegisterClass<F>()
      .Handler("IWAppFormCreate", &F::IWAppFormCreate)
      .Handler("IWAppFormRender", &F::IWAppFormRender)
      .Handler("edAddPolicyAsyncKeyUp", &F::edAddPolicyAsyncKeyUp)
      .Handler("btAddPolicyClick", &F::btAddPolicyClick)
      .Handler("btDelPolicyClick", &F::btDelPolicyClick)
      .Handler("rgPolicyTypeClick", &F::rgPolicyTypeClick)
      .Handler("btAddCompClick", &F::btAddCompClick)
      .Handler("btDelCompClick", &F::btDelCompClick)
      .Handler("tvPoliciesTreeItemClick", &F::tvPoliciesTreeItemClick)
      .Handler("tvComponentsTreeItemClick", &F::tvComponentsTreeItemClick)
      .Handler("btOKClick", &F::btOKClick)
      .Handler("btCancelClick", &F::btCancelClick);
  TIWAppForm::SetAsMainForm<F>();
}

}  // namespace kav
