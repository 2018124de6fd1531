#include <kav/platform/iw/HttpMessage.h>

namespace kav {

String THttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameText(key, name)) return value;
  return String();
}

String THttpRequest::Path() const {
  return Target.substr(0, Target.find('?'));
}

void THttpResponse::SetHeader(const String& name, const String& value) {
  for (auto& [key, existing] : Headers)
    if (SameText(key, name)) {
      existing = value;
      return;
    }
  Headers.emplace_back(name, value);
}

THttpResponse THttpResponse::Text(int status, String body) {
  THttpResponse r;
  r.Status = status;
  r.Body = std::move(body);
  return r;
}

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::map<String, String, std::less<>> ParseCookies(std::string_view header) {
  std::map<String, String, std::less<>> cookies;
  while (!header.empty()) {
    size_t end = header.find(';');
    std::string_view piece = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    cookies.emplace(String(Trim(piece.substr(0, eq))), String(Trim(piece.substr(eq + 1))));
  }
  return cookies;
}

String UrlDecode(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
      if (lo < 0) throw EConvertError("Invalid URL escape");
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<String, String>> ParseUrlEncoded(std::string_view body) {
  std::vector<std::pair<String, String>> pairs;
  while (!body.empty()) {
    size_t end = body.find('&');
    std::string_view piece = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos)
      pairs.emplace_back(UrlDecode(piece), String());
    else
      pairs.emplace_back(UrlDecode(piece.substr(0, eq)), UrlDecode(piece.substr(eq + 1)));
  }
  return pairs;
}

}  // namespace kav
