// TLabel: a caption in a font and colour; a click runs its OnClick (links are labels).
#pragma once

#include <kav/platform/forms/Controls.h>
#include <kav/platform/rtl/Graphics.h>

namespace kav {

class TLabel : public TControl {
 public:
  KAV_CLASS(TLabel, TControl)

  explicit TLabel(TComponent* owner) : TControl(owner) {}

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TFont* Font() const { return &FFont; }
  // The background; clNone shows the form's colour through.
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }

 private:
  String FCaption;
  mutable TFont FFont;
  TColor FColor = clNone;
};

}  // namespace kav
