// Colours and fonts as controls and forms carry them.
#pragma once

#include <cstdint>

#include <kav/platform/rtl/Persistent.h>

namespace kav {

// A colour integer 0x00BBGGRR: the low byte is red. clNone means "not set".
using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBtnFace = 0xF0F0F0;

constexpr TColor RGBColor(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}
// CSS text for a colour: "rgb(213, 228, 248)"; empty for clNone.
String ColorToCSS(TColor color);

class TFont : public TPersistent {
 public:
  KAV_CLASS(TFont, TPersistent)

  const String& Name() const { return FName; }  // empty: the page's default font
  void SetName(const String& name) { FName = name; }
  int Size() const { return FSize; }  // points; 0: the default size
  void SetSize(int size) { FSize = size; }
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  bool Bold() const { return FBold; }
  void SetBold(bool bold) { FBold = bold; }
  bool Italic() const { return FItalic; }
  void SetItalic(bool italic) { FItalic = italic; }
  bool Underline() const { return FUnderline; }
  void SetUnderline(bool underline) { FUnderline = underline; }

  void Assign(TPersistent* source) override;
  bool operator==(const TFont& other) const;

 private:
  String FName;
  int FSize = 0;
  TColor FColor = clNone;
  bool FBold = false;
  bool FItalic = false;
  bool FUnderline = false;
};

}  // namespace kav
