#include <kav/platform/iw/IWControl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWHtml.h>

namespace kav {

TIWControl::TIWControl(TComponent* owner) : TComponent(owner), FFont(new TFont()) {}

TIWControl::~TIWControl() {
  SetParent(nullptr);
}

void TIWControl::SetParent(TIWControl* parent) {
  if (parent == FParent) return;
  if (parent) {
    if (!parent->IsContainer())
      throw EInvalidOperation("Control " + parent->Name() + " cannot hold other controls");
    for (const TIWControl* p = parent; p; p = p->FParent)
      if (p == this) throw EInvalidOperation("Control " + Name() + " cannot be its own parent");
  }
  if (FParent) FParent->RemoveFreeNotification(this);
  FParent = parent;
  if (FParent) FParent->FreeNotification(this);
}

void TIWControl::SetParentComponent(TComponent* parent) {
  SetParent(As<TIWControl>(parent));
}

void TIWControl::Restrict(TIWRestriction what, bool on) {
  if (on)
    FRestrictions |= 1u << what;
  else
    FRestrictions &= ~(1u << what);
}

bool TIWControl::IsVisible() const {
  return FVisible && !Restricted(rsNotVisible) && (!FParent || FParent->IsVisible());
}

bool TIWControl::IsEnabled() const {
  return FEnabled && !Restricted(rsNotEnabled) && (!FParent || FParent->IsEnabled());
}

void TIWControl::CheckEventParameter(std::string_view eventName, const String& parameter) const {
  if (!parameter.empty())
    throw EIWRefused(400, "Event " + String(eventName) + " of " + Name() + " takes no parameter");
}

void TIWControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FParent) FParent = nullptr;
}

String TIWControl::ElementAttributes(std::string_view extraStyle) const {
  String style = "position:absolute;left:" + IntToStr(FLeft) + "px;top:" + IntToStr(FTop) + "px;";
  // The size given is the control's outer size, borders and padding included.
  if (FWidth > 0 || FHeight > 0) style += "box-sizing:border-box;";
  if (FWidth > 0) style += "width:" + IntToStr(FWidth) + "px;";
  if (FHeight > 0) style += "height:" + IntToStr(FHeight) + "px;";
  style += FontCSS(*FFont);
  style += extraStyle;
  if (!IsVisible()) style += "display:none;";
  String attrs = " id=\"" + HtmlEscape(Name()) + "\"";
  if (!IsEnabled()) attrs += " disabled";
  // Written only when the form renders invisible controls: the page must not post their
  // values, which the server would refuse.
  if (!IsVisible()) attrs += " data-iw-hidden";
  return attrs + " style=\"" + HtmlEscape(style) + "\"";
}

void TIWControl::RenderChildren(TIWRenderContext& context) const {
  if (Owner()) RenderControls(*Owner(), this, context);
}

namespace {
std::vector<const TIWControl*> ChildrenInTabOrder(const TComponent& form,
                                                  const TIWControl* parent) {
  std::vector<const TIWControl*> children;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<const TIWControl*>(form.Components(i));
    if (control && control->Parent() == parent) children.push_back(control);
  }
  std::stable_sort(children.begin(), children.end(), [](const TIWControl* a, const TIWControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return children;
}
}  // namespace

void RenderControls(const TComponent& form, const TIWControl* parent, TIWRenderContext& context) {
  for (const TIWControl* control : ChildrenInTabOrder(form, parent)) {
    if (!control->IsVisible() && !context.RenderInvisible) continue;
    context.Controls.insert(control->Name());
    if (control->IsInput()) context.Inputs.insert(control->Name());
    if (control->IsVisible() && control->IsEnabled()) context.Usable.insert(control->Name());
    if (control->IsInput() && control->AcceptsInput()) context.Writable.insert(control->Name());
    if (!context.ShellsOnly) {
      control->RenderHTML(context);
      continue;
    }
    String outer = std::exchange(context.Html, String());
    control->RenderHTML(context);
    context.Shells.push_back({control, parent ? parent->Name() : String(),
                              std::exchange(context.Html, std::move(outer))});
  }
}

}  // namespace kav
