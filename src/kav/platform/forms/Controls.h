// TControl: what the desktop form's controls share (position, size, visibility, click).
#pragma once

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>

namespace kav {

class TForm;

class TControl : public TComponent {
 public:
  KAV_CLASS(TControl, TComponent)

  int Left() const { return FLeft; }
  void SetLeft(int left) { FLeft = left; }
  int Top() const { return FTop; }
  void SetTop(int top) { FTop = top; }
  int Width() const { return FWidth; }
  void SetWidth(int width) { FWidth = width; }
  int Height() const { return FHeight; }
  void SetHeight(int height) { FHeight = height; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible) { FVisible = visible; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }

  // Published by the controls that react to a click (labels, buttons, images).
  TNotifyEvent& OnClick() { return FOnClick; }
  // What a click of the user does. A modal host calls it, and only for a visible, enabled control.
  virtual void Click();

 protected:
  explicit TControl(TComponent* owner) : TComponent(owner) {}

 private:
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TNotifyEvent FOnClick;
};

// The form that owns `component`, directly or through its owners; null when there is none.
TForm* GetParentForm(const TComponent* component);

}  // namespace kav
