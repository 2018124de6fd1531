#include <kav/runtime/uIWQrCode.h>

#include <qrencode.h>

#include <memory>

#include <kav/core-contract/uKavBindary.h>

namespace kav {

namespace {
constexpr int kQuietZone = 4;
constexpr int kPixelsPerModule = 4;
}  // namespace

String QrCodeSvg(const String& text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) throw EkavSecurityError("The text does not fit a QR code");
  int side = code->width + 2 * kQuietZone;
  String size = IntToStr(side * kPixelsPerModule);
  String path;
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        path += "M" + IntToStr(x + kQuietZone) + " " + IntToStr(y + kQuietZone) + "h1v1h-1z";
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
         "\" viewBox=\"0 0 " + IntToStr(side) + " " + IntToStr(side) +
         "\" shape-rendering=\"crispEdges\" aria-hidden=\"true\"><rect width=\"" + IntToStr(side) +
         "\" height=\"" + IntToStr(side) + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path +
         "\"/></svg>";
}

void TIWQrCode::SetText(const String& text) {
  FSvg = text.empty() ? String() : QrCodeSvg(text);
}

// The markup is built here from numbers only, so nothing in it needs escaping.
void TIWQrCode::RenderHTML(TIWRenderContext& context) const {
  context.Html +=
      "<div role=\"img\" aria-label=\"QR code\"" + ElementAttributes() + ">" + FSvg + "</div>";
}

}  // namespace kav
