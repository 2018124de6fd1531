// TIWQrCode: a QR code drawn on the page as inline SVG (libqrencode makes the modules), so it
// needs no script, no image request and no change to the pages' content policy.
#pragma once

#include <kav/platform/iw/IWControl.h>

namespace kav {

// The QR code of `text` (error correction M, byte mode) as an SVG element, four pixels a
// module, with the four-module quiet zone that readers need. Raises EkavSecurityError when the
// text does not fit a QR code.
String QrCodeSvg(const String& text);

class TIWQrCode : public TIWControl {
 public:
  KAV_CLASS(TIWQrCode, TIWControl)

  using TIWControl::TIWControl;
  // The text the code carries; empty draws nothing. Its alternative text says what it is.
  void SetText(const String& text);
  void RenderHTML(TIWRenderContext& context) const override;

 private:
  String FSvg;
};

}  // namespace kav
