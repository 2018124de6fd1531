// TIWRegion: a coloured area that holds other controls.
#pragma once

#include "IWControl.h"

class TIWRegion : public TIWControl {
  KAV_CLASS(TIWRegion, TIWControl)

  using TIWControl::TIWControl;
  TColor Color() const { return FColor; }  // clNone: transparent
  void SetColor(TColor color) { FColor = color; }
  bool IsContainer() const override { return true; }
  void RenderHTML(TIWRenderContext& context) const override;

 private:
  TColor FColor = clNone;
};
