#include <kav/platform/iw/IWHtml.h>

#include <cctype>
#include <cstdio>

namespace kav {

String HtmlEscape(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

String JsonQuote(std::string_view text) {
  String out = "\"";
  char prev = 0;
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '/':
        out += prev == '<' ? "\\/" : "/";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
    prev = c;
  }
  return out + "\"";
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
