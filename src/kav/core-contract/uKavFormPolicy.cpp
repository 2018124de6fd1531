#include <kav/core-contract/uKavFormPolicy.h>

#include <algorithm>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

TkavPolicyItem::TkavPolicyItem(TCollection* collection)
    : TCollectionItem(collection), FComponents(new TStringList()) {}

TkavPolicyItem::~TkavPolicyItem() {
  delete FComponents;
}

String TkavPolicyItem::GetDisplayName() const {
  return FPolicyName.empty() ? TCollectionItem::GetDisplayName() : FPolicyName;
}

void TkavPolicyItem::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TkavPolicyItem*>(source);
  if (!other) return TCollectionItem::Assign(source);
  FPolicyName = other->FPolicyName;
  FPolicyType = other->FPolicyType;
  FComponents->Assign(other->FComponents);
}

TkavPolicy::TkavPolicy(TComponent* owner)
    : TCollection(TkavPolicyItem::StaticClass(), FactoryOf<TkavPolicyItem>()), FOwner(owner) {}

TkavFormPolicy::TkavFormPolicy(TComponent* owner)
    : TComponent(owner), FPolicies(new TkavPolicy(this)) {
  if (auto* form = dynamic_cast<TIWAppForm*>(owner))
    form->AddRequestHook(this, [this](TIWAppForm&) { ApplyPolicies(); });
}

TkavFormPolicy::~TkavFormPolicy() {
  delete FPolicies;
}

void TkavFormPolicy::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TkavFormPolicy::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  std::erase(FRestricted, component);
}

TDataSet* TkavFormPolicy::PermissionTable() const {
  if (!FSecurityManager) throw EkavSecurityError("The form policy has no SecurityManager");
  TDataSet* ds = FSecurityManager->PermissionBindary()->DataSet();
  if (!ds) throw EkavSecurityError("The SecurityManager's PermissionBindary has no DataSet");
  return ds;
}

namespace {
// Opens a table for the length of one operation when it was closed.
class TOpenForOperation {
 public:
  explicit TOpenForOperation(TDataSet* ds) : FDataSet(ds), FWasOpen(ds->Active()) {
    if (!FWasOpen) ds->Open();
  }
  ~TOpenForOperation() {
    if (!FWasOpen) FDataSet->Close();
  }

 private:
  TDataSet* FDataSet;
  bool FWasOpen;
};
}  // namespace

std::vector<TkavStoredPolicy> TkavFormPolicy::StoredPolicies(const String& formName) {
  TDataSet* ds = PermissionTable();
  TOpenForOperation open(ds);
  TkavPermissionBindary* permissions = FSecurityManager->PermissionBindary();
  TField* name = ds->FieldByName(permissions->PermissionNameField());
  TField* item = ds->FieldByName(permissions->ItemField());
  TField* action = ds->FieldByName(permissions->ActionField());
  const String& formField = permissions->FormNameField();
  std::vector<TkavStoredPolicy> policies;
  // Through the index on the form name: only this form's rows are read.
  for (bool found = ds->Locate(formField, formName); found;
       found = ds->LocateNext(formField, formName)) {
    TkavStoredPolicy& policy = policies.emplace_back();
    policy.Name = name->AsString();
    int64_t type = action->IsNull() ? kavPolicyUnset : action->AsInteger();
    if (type < 0 || type > 255) type = kavPolicyUnset;
    policy.Type = static_cast<uint8_t>(type);
    TStringList components;
    components.Split(item->AsString(), ",");
    policy.Components = components.Items();
  }
  return policies;
}

void TkavFormPolicy::Load(const String& formName) {
  std::vector<TkavStoredPolicy> stored = StoredPolicies(formName);
  FPolicies->Clear();
  for (const TkavStoredPolicy& s : stored) {
    TkavPolicyItem* policy = FPolicies->Add();
    policy->SetPolicyName(s.Name);
    policy->SetPolicyType(s.Type);
    for (const String& component : s.Components) policy->Components()->Add(component);
  }
}

void TkavFormPolicy::Remove(const String& formName, const String& policyName) {
  TDataSet* ds = PermissionTable();
  TOpenForOperation open(ds);
  TkavPermissionBindary* permissions = FSecurityManager->PermissionBindary();
  if (!permissions->Locate(policyName)) return;
  if (ds->FieldByName(permissions->FormNameField())->AsString() != formName) return;
  ds->Edit();
  try {
    ds->FieldByName(permissions->ItemField())->Clear();
    ds->FieldByName(permissions->ActionField())->Clear();
    ds->FieldByName(permissions->FormNameField())->Clear();
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    throw;
  }
}

void TkavFormPolicy::ApplyPolicies() {
  for (TIWControl* control : FRestricted) control->ClearRestrictions();
  FRestricted.clear();
  TComponent* form = Owner();
  if (!form) return;
  std::vector<TkavStoredPolicy> policies = StoredPolicies(form->Name());
  std::vector<String> names;
  for (const TkavStoredPolicy& policy : policies) names.push_back(policy.Name);
  std::vector<bool> held = FSecurityManager->HeldPermissions(names);
  for (size_t i = 0; i < policies.size(); ++i) ApplyPolicy(policies[i], held[i]);
}

void TkavFormPolicy::ApplyPolicy(const TkavStoredPolicy& policy, bool allowed) {
  for (const String& name : policy.Components) {
    TComponent* component = Owner()->FindComponent(name);
    if (!component) continue;  // a control the form no longer has
    if (policy.Type == kavPolicyCustom) {
      FOnCustomAction(this, policy.Name, component, allowed);
      continue;
    }
    auto* control = dynamic_cast<TIWControl*>(component);
    if (allowed || !control) continue;
    switch (policy.Type) {
      case kavPolicyEnable:
        control->Restrict(rsNotEnabled, true);
        break;
      case kavPolicyShow:
        control->Restrict(rsNotVisible, true);
        break;
      case kavPolicyReadOnly:
        control->Restrict(
            control->ClassType()->PublishesProperty("ReadOnly") ? rsReadOnly : rsNotEnabled, true);
        break;
      default:
        continue;  // a type never chosen has no effect
    }
    FRestricted.push_back(control);
  }
}

}  // namespace kav
