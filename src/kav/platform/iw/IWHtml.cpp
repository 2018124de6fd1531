#include <kav/platform/iw/IWHtml.h>

#include <cctype>
#include <cstdio>

namespace kav {

namespace {
// What stands for a character in HTML text and attribute values, or null when it stands for
// itself.
const char* HtmlEntity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}
}  // namespace

// Every control's style and every caption pass through here: runs of plain characters are
// copied at once.
String HtmlEscape(std::string_view text) {
  String out;
  out.reserve(text.size());
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = HtmlEntity(text[i]);
    if (!entity) continue;
    out.append(text.substr(plain, i - plain));
    out += entity;
    plain = i + 1;
  }
  out.append(text.substr(plain));
  return out;
}

namespace {
// What stands for an ASCII character inside a JSON string, or null when it stands for itself.
// "</" becomes "<\/" so that the text can never close a script element.
const char* JsonEscape(char c, char prev, char (&buffer)[8]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '/':
      return prev == '<' ? "\\/" : nullptr;
    default:
      if (static_cast<unsigned char>(c) >= 0x20) return nullptr;
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      return buffer;
  }
}

// The bytes at `at` (0x80 or more) that form one UTF-8 sequence, or, when they do not, the
// bytes that a browser decodes as one U+FFFD (the longest start of a sequence); `complete`
// tells which.
size_t Utf8Sequence(std::string_view text, size_t at, bool& complete) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  size_t n = 1;
  for (; n < length && at + n < text.size(); ++n) {
    if (byte(at + n) < (n == 1 ? low : 0x80) || byte(at + n) > (n == 1 ? high : 0xBF)) break;
  }
  complete = length > 0 && n == length;
  return n;
}
}  // namespace

// Whole pages run to megabytes: runs of plain characters are copied at once. JSON is UTF-8;
// bytes that are not (a posted "%FF", say) go as a browser shows them.
String JsonQuote(std::string_view text) {
  String out;
  out.reserve(text.size() + text.size() / 8 + 2);
  out += '"';
  size_t plain = 0;
  char buffer[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escaped = nullptr;
    size_t length = 1;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      escaped = JsonEscape(text[i], i > 0 ? text[i - 1] : '\0', buffer);
    } else {
      bool complete = false;
      length = Utf8Sequence(text, i, complete);
      if (complete) {
        i += length - 1;
        continue;
      }
      escaped = "\\ufffd";
    }
    if (!escaped) continue;
    out.append(text.substr(plain, i - plain));
    out += escaped;
    plain = i + length;
    i += length - 1;
  }
  out.append(text.substr(plain));
  out += '"';
  return out;
}

String FontCSS(const TFont& font) {
  String css;
  String family;
  for (char c : font.Name())
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-') family += c;
  // A generic family after the named one: a machine without that font shows sans-serif
  // rather than the browser's serif default.
  if (!family.empty()) css += "font-family:'" + family + "',sans-serif;";
  if (font.Size() > 0) css += "font-size:" + IntToStr(font.Size()) + "pt;";
  if (font.Bold()) css += "font-weight:bold;";
  if (font.Italic()) css += "font-style:italic;";
  if (font.Underline()) css += "text-decoration:underline;";
  if (font.Color() != clNone) css += "color:" + ColorToCSS(font.Color()) + ";";
  return css;
}

}  // namespace kav
