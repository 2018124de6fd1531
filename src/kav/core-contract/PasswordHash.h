// The one place passwords are hashed and checked (yescrypt through libcrypt).
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EPasswordHash, Exception)

// The work factor of new hashes: 1 is about a millisecond (tests), 5 the library's default.
constexpr unsigned long kDefaultPasswordCost = 5;

// The longest password taken, in bytes: the most the hashing takes (a longer phrase fails in
// libcrypt), enough for any pass phrase, and it bounds the work an attempt can cause.
constexpr size_t kMaxPasswordBytes = 511;
// "The password is longer than 511 bytes."
extern const char* const kPasswordTooLongText;
inline bool PasswordTooLong(std::string_view password) {
  return password.size() > kMaxPasswordBytes;
}

// A fresh salted hash ("$y$..."); raises EPasswordHash when the system cannot make one, or with
// kPasswordTooLongText for a password longer than kMaxPasswordBytes.
String HashPassword(std::string_view password, unsigned long cost = kDefaultPasswordCost);
// True only when `stored` is a yescrypt hash of `password`. Any other stored text (empty, a
// clear password, another scheme) never matches.
bool VerifyPassword(std::string_view password, std::string_view stored);
bool IsPasswordHash(std::string_view stored);

}  // namespace kav
