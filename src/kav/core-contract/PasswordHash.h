// The one place passwords are hashed and checked (yescrypt through libcrypt).
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EPasswordHash, Exception)

// The work factor of new hashes: 1 is about a millisecond (tests), 5 the library's default.
constexpr unsigned long kDefaultPasswordCost = 5;

// A fresh salted hash ("$y$..."); raises EPasswordHash when the system cannot make one.
String HashPassword(std::string_view password, unsigned long cost = kDefaultPasswordCost);
// True only when `stored` is a yescrypt hash of `password`. Any other stored text (empty, a
// clear password, another scheme) never matches.
bool VerifyPassword(std::string_view password, std::string_view stored);
bool IsPasswordHash(std::string_view stored);

}  // namespace kav
