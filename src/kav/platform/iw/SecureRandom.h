// Secrets for session ids and anti-forgery tokens, and their comparison.
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// `bytes` random bytes from the operating system as lower-case hex; raises Exception when the
// system has none to give.
String RandomHex(size_t bytes);
// Equal texts, compared in a time that does not depend on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace kav
