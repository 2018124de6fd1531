#include <kav/platform/rtl/PrintableText.h>

#include <cstdio>

namespace kav {

bool NextCodePoint(std::string_view text, size_t& at, char32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  if (length == 0 || at + length > text.size()) return false;
  char32_t decoded = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    decoded = (decoded << 6) | (byte(at + i) & 0x3F);
  }
  static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (decoded < kSmallest[length] || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF))
    return false;
  cp = decoded;
  at += length;
  return true;
}

bool IsControlCharacter(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

bool IsBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

String PrintableText(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t from = at;
    char32_t cp = 0;
    if (!NextCodePoint(text, at, cp)) {
      out += text[at++];
    } else if (IsControlCharacter(cp) || IsBidiControl(cp)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(cp));
      out += escaped;
    } else {
      out.append(text, from, at - from);
    }
  }
  return out;
}

}  // namespace kav
