// TIWLabel: a line of text in the control's font.
#pragma once

#include <kav/platform/iw/IWControl.h>

namespace kav {

class TIWLabel : public TIWControl {
 public:
  KAV_CLASS(TIWLabel, TIWControl)

  using TIWControl::TIWControl;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  void RenderHTML(TIWRenderContext& context) const override;

 private:
  String FCaption;
};

}  // namespace kav
