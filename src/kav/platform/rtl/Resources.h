// Named resources (images, form definitions) compiled into the library and found by name.
#pragma once

#include <string_view>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

struct TResource {
  String Name;
  std::string_view Bytes;
  String ContentType;  // "image/gif", "application/json", ...
};

// Called by the generated registration functions (the kav_add_resources CMake step).
void RegisterResource(const char* name, const unsigned char* data, size_t size,
                      const char* contentType);
// By name (exact); null when there is none.
const TResource* FindResource(std::string_view name);
// Like FindResource, but raises EResNotFound "Resource NAME not found".
const TResource& GetResource(std::string_view name);

}  // namespace kav
