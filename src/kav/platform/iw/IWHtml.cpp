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
// What stands for a character inside a JSON string, or null when it stands for itself. "</"
// becomes "<\/" so that the text can never close a script element.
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
}  // namespace

// Whole pages run to megabytes: runs of plain characters are copied at once.
String JsonQuote(std::string_view text) {
  String out;
  out.reserve(text.size() + text.size() / 8 + 2);
  out += '"';
  size_t plain = 0;
  char buffer[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escaped = JsonEscape(text[i], i > 0 ? text[i - 1] : '\0', buffer);
    if (!escaped) continue;
    out.append(text.substr(plain, i - plain));
    out += escaped;
    plain = i + 1;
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
