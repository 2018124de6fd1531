#include <kav/platform/forms/Image.h>

namespace kav {

void TImage::SetPicture(const String& resourceName) {
  FPictureData = resourceName.empty() ? nullptr : &GetResource(resourceName);
  FPicture = resourceName;
}

}  // namespace kav
