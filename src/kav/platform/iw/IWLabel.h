// TIWLabel: a line of text in the control's font. With a FocusControl it is that control's
// label: screen readers name the control by it and a click on it focuses the control.
#pragma once

#include <kav/platform/iw/IWControl.h>

namespace kav {

class TIWLabel : public TIWControl {
 public:
  KAV_CLASS(TIWLabel, TIWControl)

  using TIWControl::TIWControl;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TIWControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TIWControl* control);
  void RenderHTML(TIWRenderContext& context) const override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  String FCaption;
  TIWControl* FFocusControl = nullptr;
};

}  // namespace kav
