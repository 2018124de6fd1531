// Time-based one-time codes as authenticator apps make them (RFC 6238 over RFC 4226): HMAC-SHA-1
// of the 30-second step count, cut to six decimal digits. The secret travels as Base32 text, in
// an otpauth URI that the apps read from a QR code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

inline constexpr int64_t kavTotpStepSeconds = 30;
inline constexpr int kavTotpDigits = 6;
inline constexpr size_t kavTotpSecretBytes = 20;  // 160 bits, as RFC 4226 recommends

// The step that `unixSeconds` falls in.
int64_t TotpStep(int64_t unixSeconds);
// The code of `step` for the raw key, `digits` long with leading zeros.
String TotpCode(std::string_view key, int64_t step, int digits = kavTotpDigits);
// The step within one of the current one whose code is `code` and that is later than
// `lastUsedStep`, so that a code works once; none otherwise. Compared in constant time.
std::optional<int64_t> MatchTotpCode(std::string_view key, const String& code, int64_t unixSeconds,
                                     int64_t lastUsedStep);

// kavTotpSecretBytes random bytes from the operating system, as Base32 (32 letters and digits).
String NewTotpSecret();
// RFC 4648 Base32 without padding; decoding ignores spaces and letter case, and raises
// EConvertError on any other character.
String Base32Encode(std::string_view bytes);
String Base32Decode(std::string_view text);

// otpauth://totp/ISSUER:ACCOUNT?secret=...&issuer=ISSUER&algorithm=SHA1&digits=6&period=30
String TotpUri(const String& issuer, const String& account, const String& base32Secret);

}  // namespace kav
