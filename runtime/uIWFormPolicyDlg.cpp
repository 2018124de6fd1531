#include "uIWFormPolicyDlg.h"

#include "ClassBuilder.h"
#include "IWServerInternalFiles.h"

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
const char* const kDesignerImages[][2] = {
    {"IW_GFX_disable", "/gfx/disable.gif"},     {"IW_GFX_hide", "/gfx/hide.gif"},
    {"IW_GFX_custom", "/gfx/custom.gif"},       {"IW_GFX_readonly", "/gfx/readonly.gif"},
    {"IW_GFX_component", "/gfx/component.gif"}, {"IW_GFX_comptype", "/gfx/comptype.gif"},
    {"IW_GFX_policy", "/gfx/policy.gif"},
};
}  // namespace

TkavIWFormPolicyDlg::TkavIWFormPolicyDlg(TComponent* owner)
    : TComponent(owner), FIgnoreList(new TControlCollection(this)) {
  for (const auto& image : kDesignerImages) TIWServerInternalFiles::Add(image[0], image[1]);
}

TkavIWFormPolicyDlg::~TkavIWFormPolicyDlg() {
  delete FIgnoreList;
}

void TkavIWFormPolicyDlg::SetFormPolicy(TkavFormPolicy* value) {
  if (value == FKavFormPolicy) return;
  if (FKavFormPolicy) FKavFormPolicy->RemoveFreeNotification(this);
  FKavFormPolicy = value;
  if (value) value->FreeNotification(this);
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
      .Object("IgnoreList", &D::IgnoreList)
      .Event("OnFilterComponent", &D::OnFilterComponent);
}
