// Plaintext secrets we hold (a typed password, the request body that carried it) are wiped once
// used, by writes the compiler may not leave out as dead stores before the memory is freed.
#pragma once

#include <cstddef>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

void SecureWipe(void* data, size_t size);
// Zeroes the characters `text` holds and leaves it empty; its storage stays with it.
void SecureWipe(String& text);

// Wipes `text` when the scope ends, by an exception as well.
class TWipeAtExit {
 public:
  explicit TWipeAtExit(String& text) : FText(text) {}
  ~TWipeAtExit() { SecureWipe(FText); }
  TWipeAtExit(const TWipeAtExit&) = delete;
  TWipeAtExit& operator=(const TWipeAtExit&) = delete;

 private:
  String& FText;
};

}  // namespace kav
