#include <kav/platform/rtl/SecureWipe.h>

#include <string.h>

namespace kav {

void SecureWipe(void* data, size_t size) {
  if (data) explicit_bzero(data, size);
}

void SecureWipe(String& text) {
  SecureWipe(text.data(), text.size());
  text.clear();
}

}  // namespace kav
