#include <kav/runtime/uIWFormPolicyDlg.h>

#include <kav/core-contract/uKavBindary.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWFormPolicyDesigner.h>
#include <kav/runtime/uIWKeyedTree.h>
#include <kav/runtime/uIWPermissionGuard.h>

namespace kav {

void TControlItem::SetComponent(TComponent* component) {
  FComponent = component;
  // The dialog that owns the list clears the reference when the component goes; a component
  // of another owner must be asked to tell it.
  auto* owner = dynamic_cast<TComponent*>(Collection() ? Collection()->GetOwner() : nullptr);
  if (component && owner) component->FreeNotification(owner);
}

void TControlItem::Assign(TPersistent* source) {
  auto* other = As<TControlItem>(source);
  if (!other) RaiseInvalidCast();
  SetComponent(other->FComponent);
}

String TControlItem::GetDisplayName() const {
  return FComponent ? FComponent->Name() : "Item " + IntToStr(Index());
}

TControlCollection::TControlCollection(TComponent* owner)
    : TCollection(TControlItem::StaticClass(), FactoryOf<TControlItem>()), FOwner(owner) {}

bool TControlCollection::IsIgnored(const TComponent* component) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Component() == component) return true;
  return false;
}

void TControlCollection::Forget(const TComponent* component) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Component() == component) GetItem(i)->SetComponent(nullptr);
}

namespace {
const char* const kComponentImage = "/gfx/component.gif";
const char* const kClassImage = "/gfx/comptype.gif";

const char* const kDesignerImages[][2] = {
    {"IW_GFX_disable", "/gfx/disable.gif"},     {"IW_GFX_hide", "/gfx/hide.gif"},
    {"IW_GFX_custom", "/gfx/custom.gif"},       {"IW_GFX_readonly", "/gfx/readonly.gif"},
    {"IW_GFX_component", "/gfx/component.gif"}, {"IW_GFX_comptype", "/gfx/comptype.gif"},
    {"IW_GFX_policy", "/gfx/policy.gif"},
};

String OwnerName(const TComponent* component) {
  return component->Owner() ? component->Owner()->Name() : String();
}

TkavFormPolicy* RequireFormPolicy(TkavFormPolicy* formPolicy) {
  if (!formPolicy) throw EkavSecurityError("The form policy dialog has no FormPolicy");
  return formPolicy;
}

TIWAppForm* OwnerForm(const TComponent* component) {
  auto* form = As<TIWAppForm>(component->Owner());
  if (!form) RaiseInvalidCast();
  return form;
}

bool IsPolicyTarget(const TComponent* component) {
  const TClassInfo* cls = component->ClassType();
  return cls->PublishesProperty("Enabled") || cls->PublishesProperty("Visible") ||
         cls->PublishesProperty("ReadOnly");
}
}  // namespace

TkavIWFormPolicyDlg::TkavIWFormPolicyDlg(TComponent* owner)
    : TComponent(owner), FIgnoreList(new TControlCollection(this)) {
  for (const auto& image : kDesignerImages) TIWServerInternalFiles::Add(image[0], image[1]);
}

TkavIWFormPolicyDlg::~TkavIWFormPolicyDlg() {
  delete FIgnoreList;
}

void TkavIWFormPolicyDlg::SetFormPolicy(TkavFormPolicy* value) {
  ReferTo(FKavFormPolicy, value);
}

void TkavIWFormPolicyDlg::Execute() {
  if (FKavFormPolicy)
    TkavPermissionGuard::Require(*this, FKavFormPolicy->SecurityManager(), FRequiredPermission,
                                 FWarnedNoPermission);
  auto* designer = TIWAppForm::Create<TIWFormPolicyDesigner>();
  try {
    designer->SetFormPolicy(FKavFormPolicy);
    TkavFormPolicy* formPolicy = RequireFormPolicy(FKavFormPolicy);
    designer->SetFormName(OwnerName(formPolicy));
    TkavPolicy* policies = formPolicy->Policies();
    // One form throughout, the one the form policy governs: its components, its stored
    // policies, and its name when they are recorded; a dialog placed on another page would
    // otherwise record under a name the core refuses for policies stored for this one.
    AddComponents(OwnerForm(formPolicy), designer);
    formPolicy->Load(OwnerName(formPolicy));
    AddPolicies(designer, policies);
    designer->FKavPolicy = policies;
    designer->ParentFormName = OwnerName(formPolicy);
    TkavPermissionGuard::Guard(designer, formPolicy->SecurityManager(), FRequiredPermission);
  } catch (...) {
    designer->Show();
    throw;
  }
  designer->Show();
}

void TkavIWFormPolicyDlg::AddComponents(TIWAppForm* form, TIWFormPolicyDesigner* designer) {
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    if (FIgnoreList->IsIgnored(component) || !IsPolicyTarget(component)) continue;
    bool allow = true;
    FKavFilterComponent(this, component, allow);
    if (allow) AddToList(designer, component->Name(), component->ClassName());
  }
}

// Only class entries are matched: a component named like a class must not gain children.
void TkavIWFormPolicyDlg::AddToList(TIWFormPolicyDesigner* designer, const String& componentName,
                                    const String& className) {
  if (componentName.empty() || className.empty()) return;
  TIWTreeView* tree = designer->tvComponents;
  TIWTreeViewItem* classEntry = nullptr;
  for (int i = 0; i < tree->Items()->Count() && !classEntry; ++i) {
    TIWTreeViewItem* entry = tree->Items()->Items(i);
    if (!entry->Parent() && ItemKey(entry) == className) classEntry = entry;
  }
  if (!classEntry)
    classEntry = AddKeyedItem(tree, nullptr, className, kClassImage, kiAllReferences);
  AddKeyedItem(tree, classEntry, componentName, kComponentImage, kiPlainOnly);
  for (int i = 0; i < tree->Items()->Count(); ++i)
    tree->Items()->Items(i)->SetItemName("li" + IntToStr(i));
}

void TkavIWFormPolicyDlg::AddPolicies(TIWFormPolicyDesigner* designer, TkavPolicy* policies) {
  TIWTreeView* tree = designer->tvPolicies;
  for (int i = 0; i < policies->Count(); ++i) {
    TkavPolicyItem* policy = policies->GetItem(i);
    TIWTreeViewItem* entry = AddKeyedItem(tree, nullptr, policy->GetPolicyName(),
                                          PolicyTypeImage(policy->PolicyType()), kiAllReferences);
    entry->SetTag(policy->PolicyType());
    TStrings* components = policy->Components();
    for (int c = 0; c < components->Count(); ++c)
      AddKeyedItem(tree, entry, components->Strings(c), kComponentImage, kiPlainOnly)->SetTag(-1);
  }
}

void TkavIWFormPolicyDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FKavFormPolicy) FKavFormPolicy = nullptr;
  FIgnoreList->Forget(component);
}

void RegisterIWFormPolicyDlg() {
  RegisterClass<TControlItem>().Reference("Component", &TControlItem::Component,
                                          &TControlItem::SetComponent);
  RegisterClass<TControlCollection>();
  using D = TkavIWFormPolicyDlg;
  RegisterClass<D>()
      .Reference("FormPolicy", &D::FormPolicy, &D::SetFormPolicy)
      .Property("FormName", &D::FormName, &D::SetFormName)
      .Property("RequiredPermission", &D::RequiredPermission, &D::SetRequiredPermission, String())
      .Object("IgnoreList", &D::IgnoreList)
      .Event("OnFilterComponent", &D::OnFilterComponent);
}

}  // namespace kav
