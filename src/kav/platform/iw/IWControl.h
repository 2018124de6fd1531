// TIWControl: the base of every visual control of a web form. A control sits on its form (its
// owner) inside an optional parent container; its element on the page carries its Name as id.
#pragma once

#include <set>
#include <vector>

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Graphics.h>

namespace kav {

// What a control writes while the page is rendered, and what the page remembers of it for
// checking the events posted from it.
// What a component other than the form (a form policy) may take away from a control, apart
// from the control's own Enabled, Visible and ReadOnly.
enum TIWRestriction { rsNotEnabled, rsNotVisible, rsReadOnly };

class TIWControl;
class TIWPatch;

// One control's element without its child controls or tree items: what a patch compares with
// the page's last state.
struct TIWControlShell {
  const TIWControl* Control;
  String Parent;  // the parent's name; empty: the form
  String Html;
};

struct TIWRenderContext {
  bool RenderInvisible = false;  // hidden controls are written with display:none
  // Each control is written into Shells instead of Html, without what it holds.
  bool ShellsOnly = false;
  String Html;
  std::set<String, std::less<>> Controls;  // names of the controls written
  std::set<String, std::less<>> Inputs;    // names of the inputs written
  // Of those, the controls written visible and enabled, and the inputs written taking a value:
  // what the page could post from.
  std::set<String, std::less<>> Usable;
  std::set<String, std::less<>> Writable;
  std::vector<TIWControlShell> Shells;  // a control's after those it holds
};

class TIWControl : public TComponent {
 public:
  KAV_CLASS(TIWControl, TComponent)

  explicit TIWControl(TComponent* owner);
  ~TIWControl() override;

  // The container the control sits in; null: directly on the form. A parent that is not a
  // container, or one inside this control, raises EInvalidOperation.
  TIWControl* Parent() const { return FParent; }
  void SetParent(TIWControl* parent);
  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* parent) override;
  virtual bool IsContainer() const { return false; }

  int Left() const { return FLeft; }
  void SetLeft(int v) { FLeft = v; }
  int Top() const { return FTop; }
  void SetTop(int v) { FTop = v; }
  int Width() const { return FWidth; }  // 0: as wide as the content
  void SetWidth(int v) { FWidth = v; }
  int Height() const { return FHeight; }  // 0: as high as the content
  void SetHeight(int v) { FHeight = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  // The control's place in the keyboard's order among its siblings: they are written in it, so
  // absolute positions keep the layout and no tabindex is needed. Equal ones keep the form's
  // order.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int v) { FTabOrder = v; }
  TFont* Font() const { return FFont.get(); }

  // The restriction overlay; the control's own state stays as it is.
  void Restrict(TIWRestriction what, bool on);
  void ClearRestrictions() { FRestrictions = 0; }
  bool Restricted(TIWRestriction what) const { return FRestrictions & (1u << what); }

  // The state that rendering and the server's checks use: the control's own and every
  // parent's, each not restricted.
  bool IsVisible() const;
  bool IsEnabled() const;
  // Read-only is not inherited from parents: a region has no input to lock.
  virtual bool IsReadOnly() const { return Restricted(rsReadOnly); }

  // Writes the element (and, for a container, its children).
  virtual void RenderHTML(TIWRenderContext& context) const = 0;

  // Partial updates. A control whose element holds what patches send apart (child controls,
  // tree items) is updated in place when its shell changes; others are replaced.
  virtual bool PatchedInPlace() const { return IsContainer(); }
  // What the element holds besides child controls that changed since the browser got it
  // (tree items), as patch operations; from then on the browser has it.
  virtual void WriteContentPatch(TIWPatch&) const {}
  // The browser got the control whole, or no longer holds it.
  virtual void ContentSent() const {}
  virtual void ContentDropped() const {}

  // Events a browser may post from this control ("OnClick").
  virtual bool HandlesEvent(std::string_view) const { return false; }
  // Refuses (EIWRefused) a parameter the event cannot take, before anything runs; by default
  // events take none.
  virtual void CheckEventParameter(std::string_view eventName, const String& parameter) const;
  virtual void DoEvent(std::string_view) {}
  // The event with its checked parameter; controls whose events take none keep the one above.
  virtual void DoEvent(std::string_view eventName, const String&) { DoEvent(eventName); }

  // Inputs: the browser posts a value for them with every event.
  virtual bool IsInput() const { return false; }
  // May take a posted value now (visible, enabled, not read-only).
  virtual bool AcceptsInput() const {
    return IsInput() && IsVisible() && IsEnabled() && !IsReadOnly();
  }
  // Whether a posted value is one the input can take (a radio index in range, say); the server
  // refuses the event otherwise.
  virtual bool ValidInputValue(const String&) const { return true; }
  virtual void SetInputValue(const String&) {}

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // id, disabled and the style attribute with position, size, font and `extraStyle`.
  String ElementAttributes(std::string_view extraStyle = {}) const;
  // Writes the controls of the form whose parent is this control.
  void RenderChildren(TIWRenderContext& context) const;

 private:
  TIWControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  int FTabOrder = 0;
  bool FVisible = true;
  bool FEnabled = true;
  unsigned FRestrictions = 0;  // bit per TIWRestriction
  TOwned<TFont> FFont;
};

// Writes the controls owned by `form` whose parent is `parent`, in tab order; hidden ones only
// when the context asks for them.
void RenderControls(const TComponent& form, const TIWControl* parent, TIWRenderContext& context);

}  // namespace kav
