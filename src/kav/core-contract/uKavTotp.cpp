#include <kav/core-contract/uKavTotp.h>

#include <cctype>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace kav {

namespace {
const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// RFC 4226 section 5.3: the four bytes at the offset that the last nibble names.
uint32_t DynamicTruncation(const unsigned char* mac, unsigned length) {
  unsigned offset = mac[length - 1] & 0x0F;
  return (uint32_t(mac[offset] & 0x7F) << 24) | (uint32_t(mac[offset + 1]) << 16) |
         (uint32_t(mac[offset + 2]) << 8) | uint32_t(mac[offset + 3]);
}

// Unreserved characters stay, every other byte is %XX.
String PercentEncode(const String& text) {
  static const char hex[] = "0123456789ABCDEF";
  String out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}
}  // namespace

int64_t TotpStep(int64_t unixSeconds) {
  return unixSeconds >= 0 ? unixSeconds / kavTotpStepSeconds
                          : (unixSeconds - kavTotpStepSeconds + 1) / kavTotpStepSeconds;
}

String TotpCode(std::string_view key, int64_t step, int digits) {
  unsigned char counter[8];
  for (int i = 7; i >= 0; --i, step >>= 8) counter[i] = static_cast<unsigned char>(step & 0xFF);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), counter, sizeof counter, mac,
            &length))
    throw Exception("The one-time code could not be computed");
  uint32_t value = DynamicTruncation(mac, length);
  OPENSSL_cleanse(mac, sizeof mac);
  String code(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value /= 10) code[static_cast<size_t>(i)] += value % 10;
  return code;
}

std::optional<int64_t> MatchTotpCode(std::string_view key, const String& code, int64_t unixSeconds,
                                     int64_t lastUsedStep) {
  if (code.size() != kavTotpDigits) return std::nullopt;
  int64_t now = TotpStep(unixSeconds);
  std::optional<int64_t> matched;
  // Every step of the window is computed, so the time taken does not tell which matched.
  for (int64_t step = now - 1; step <= now + 1; ++step) {
    String expected = TotpCode(key, step);
    bool same = CRYPTO_memcmp(expected.data(), code.data(), code.size()) == 0;
    if (same && step > lastUsedStep && !matched) matched = step;
  }
  return matched;
}

String NewTotpSecret() {
  unsigned char bytes[kavTotpSecretBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw Exception("The system gave no random bytes for a secret");
  String secret = Base32Encode({reinterpret_cast<const char*>(bytes), sizeof bytes});
  OPENSSL_cleanse(bytes, sizeof bytes);
  return secret;
}

String Base32Encode(std::string_view bytes) {
  String out;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 5) {
      out += kBase32Alphabet[(buffer >> (bits - 5)) & 0x1F];
      bits -= 5;
    }
  }
  if (bits > 0) out += kBase32Alphabet[(buffer << (5 - bits)) & 0x1F];
  return out;
}

String Base32Decode(std::string_view text) {
  String out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == ' ') continue;
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const char* at = upper ? std::strchr(kBase32Alphabet, upper) : nullptr;
    if (!at) throw EConvertError("Not a Base32 text");
    buffer = (buffer << 5) | static_cast<uint32_t>(at - kBase32Alphabet);
    bits += 5;
    if (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

String TotpUri(const String& issuer, const String& account, const String& base32Secret) {
  String label = PercentEncode(issuer) + ":" + PercentEncode(account);
  return "otpauth://totp/" + label + "?secret=" + base32Secret +
         "&issuer=" + PercentEncode(issuer) + "&algorithm=SHA1&digits=" + IntToStr(kavTotpDigits) +
         "&period=" + IntToStr(kavTotpStepSeconds);
}

}  // namespace kav
