#include <kav/platform/rtl/Graphics.h>

namespace kav {

String ColorToCSS(TColor color) {
  if (color == clNone) return "";
  return "rgb(" + IntToStr(color & 0xFF) + ", " + IntToStr((color >> 8) & 0xFF) + ", " +
         IntToStr((color >> 16) & 0xFF) + ")";
}

void TFont::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFont*>(source);
  if (!other) return TPersistent::Assign(source);
  FName = other->FName;
  FSize = other->FSize;
  FColor = other->FColor;
  FBold = other->FBold;
  FItalic = other->FItalic;
  FUnderline = other->FUnderline;
}

bool TFont::operator==(const TFont& other) const {
  return FName == other.FName && FSize == other.FSize && FColor == other.FColor &&
         FBold == other.FBold && FItalic == other.FItalic && FUnderline == other.FUnderline;
}

}  // namespace kav
