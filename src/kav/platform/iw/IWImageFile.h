// TIWImageFile: an image shown from a URL (an internal file such as "/gfx/user.gif").
#pragma once

#include <kav/platform/iw/IWControl.h>

namespace kav {

class TIWImageFile : public TIWControl {
 public:
  KAV_CLASS(TIWImageFile, TIWControl)

  using TIWControl::TIWControl;
  const String& ImageFile() const { return FImageFile; }  // empty: no image
  void SetImageFile(const String& url) { FImageFile = url; }
  void RenderHTML(TIWRenderContext& context) const override;

 private:
  String FImageFile;
};

}  // namespace kav
