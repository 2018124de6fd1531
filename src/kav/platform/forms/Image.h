// TImage: shows a picture carried as a named resource.
#pragma once

#include <kav/platform/forms/Controls.h>
#include <kav/platform/rtl/Resources.h>

namespace kav {

class TImage : public TControl {
 public:
  KAV_CLASS(TImage, TControl)

  explicit TImage(TComponent* owner) : TControl(owner) {}

  // The resource's name; empty for no picture. An unknown name raises EResNotFound.
  const String& Picture() const { return FPicture; }
  void SetPicture(const String& resourceName);
  // The picture's bytes and content type; null when there is no picture.
  const TResource* PictureData() const { return FPictureData; }

 private:
  String FPicture;
  const TResource* FPictureData = nullptr;
};

}  // namespace kav
