// TIWRegion: a coloured area that holds other controls.
#pragma once

#include <kav/platform/iw/IWControl.h>

namespace kav {

class TIWRegion : public TIWControl {
 public:
  KAV_CLASS(TIWRegion, TIWControl)

  using TIWControl::TIWControl;
  TColor Color() const { return FColor; }  // clNone: transparent
  void SetColor(TColor color) { FColor = color; }
  bool IsContainer() const override { return true; }
  void RenderHTML(TIWRenderContext& context) const override;

 private:
  TColor FColor = clNone;
};

}  // namespace kav
