// The package's images: the 16 by 16 GIFs served under /gfx/ (IW_GFX_user, ...), the palette
// bitmaps named after their classes in capitals, and the About banner (ABOUT_BANNER).
#pragma once

namespace kav {

// Enters them into the resource table (Resources.h); the package init calls it.
void RegisterPackageResources();

}  // namespace kav
