// Secrets for session ids and anti-forgery tokens, and their comparison.
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// `bytes` random bytes from the operating system as lower-case hex; raises Exception when the
// system has none to give.
String RandomHex(size_t bytes);
// Equal texts, compared in a time that does not depend on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// The token under a fresh random pad, as hex of the pad and of the token XOR the pad. Every
// answer carries the token masked anew, so that no secret repeats between compressed answers
// (BREACH).
String MaskToken(std::string_view token);
// Whether `masked` is `token` as MaskToken writes it; the comparison takes the same time
// wherever they differ.
bool MaskedTokenMatches(std::string_view masked, std::string_view token);

}  // namespace kav
