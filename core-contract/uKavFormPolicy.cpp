#include "uKavFormPolicy.h"

#include "uKavSecurityManager.h"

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
    : TComponent(owner), FPolicies(new TkavPolicy(this)) {}

TkavFormPolicy::~TkavFormPolicy() {
  delete FPolicies;
}

void TkavFormPolicy::SetSecurityManager(TkavSecurityManager* manager) {
  if (manager == FSecurityManager) return;
  if (FSecurityManager) FSecurityManager->RemoveFreeNotification(this);
  FSecurityManager = manager;
  if (manager) manager->FreeNotification(this);
}

void TkavFormPolicy::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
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

void TkavFormPolicy::Load(const String& formName) {
  TDataSet* ds = PermissionTable();
  TOpenForOperation open(ds);
  TkavPermissionBindary* permissions = FSecurityManager->PermissionBindary();
  TField* name = ds->FieldByName(permissions->PermissionNameField());
  TField* item = ds->FieldByName(permissions->ItemField());
  TField* action = ds->FieldByName(permissions->ActionField());
  TField* form = ds->FieldByName(permissions->FormNameField());
  FPolicies->Clear();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    if (form->IsNull() || form->AsString() != formName) continue;
    TkavPolicyItem* policy = FPolicies->Add();
    policy->SetPolicyName(name->AsString());
    int64_t type = action->IsNull() ? kavPolicyUnset : action->AsInteger();
    if (type < 0 || type > 255) type = kavPolicyUnset;
    policy->SetPolicyType(static_cast<uint8_t>(type));
    policy->Components()->Split(item->AsString(), ",");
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
