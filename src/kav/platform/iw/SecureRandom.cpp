#include <kav/platform/iw/SecureRandom.h>

#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace kav {

namespace {
const char kHex[] = "0123456789abcdef";

std::vector<unsigned char> RandomBytes(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  size_t filled = 0;
  while (filled < bytes) {
    ssize_t n = getrandom(raw.data() + filled, bytes - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Exception("No random bytes from the operating system");
    filled += static_cast<size_t>(n);
  }
  return raw;
}

void AppendHex(String& out, unsigned char b) {
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

String RandomHex(size_t bytes) {
  String out;
  out.reserve(bytes * 2);
  for (unsigned char b : RandomBytes(bytes)) AppendHex(out, b);
  return out;
}

String MaskToken(std::string_view token) {
  const std::vector<unsigned char> pad = RandomBytes(token.size());
  String out;
  out.reserve(token.size() * 4);
  for (unsigned char b : pad) AppendHex(out, b);
  for (size_t i = 0; i < token.size(); ++i)
    AppendHex(out, static_cast<unsigned char>(token[i]) ^ pad[i]);
  return out;
}

bool MaskedTokenMatches(std::string_view masked, std::string_view token) {
  if (token.empty() || masked.size() != token.size() * 4) return false;
  auto byteAt = [&](size_t i) {
    const int high = HexDigit(masked[2 * i]), low = HexDigit(masked[2 * i + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  };
  unsigned diff = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    const int pad = byteAt(i), sealed = byteAt(token.size() + i);
    if (pad < 0 || sealed < 0) return false;  // not hex: no secret is compared
    diff |= static_cast<unsigned>((pad ^ sealed) ^ static_cast<unsigned char>(token[i]));
  }
  return diff == 0;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace kav
