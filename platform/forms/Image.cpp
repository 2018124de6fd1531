#include "Image.h"

void TImage::SetPicture(const String& resourceName) {
  FPictureData = resourceName.empty() ? nullptr : &GetResource(resourceName);
  FPicture = resourceName;
}
