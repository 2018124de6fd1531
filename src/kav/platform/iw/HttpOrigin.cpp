#include <kav/platform/iw/HttpOrigin.h>

namespace kav {

namespace {
String Folded(std::string_view text) {
  String out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "http://a.example:80" is "http://a.example": browsers leave the default port out of Origin,
// and a Host header may carry it.
String WithoutDefaultPort(String origin) {
  size_t colon = origin.rfind(':');
  size_t bracket = origin.rfind(']');
  if (colon == String::npos || (bracket != String::npos && colon < bracket)) return origin;
  std::string_view port = std::string_view(origin).substr(colon + 1);
  if ((origin.starts_with("http://") && port == "80") ||
      (origin.starts_with("https://") && port == "443"))
    origin.resize(colon);
  return origin;
}

// The "scheme://authority" part of a URL; the whole text when it has no "://".
std::string_view OriginOfUrl(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  size_t end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end);
}
}  // namespace

String PageOrigin(const THttpRequest& request) {
  return WithoutDefaultPort(
      Folded((request.Secure ? "https://" : "http://") + request.Header("Host")));
}

String PostedOrigin(const THttpRequest& request) {
  String origin = request.Header("Origin");
  if (origin.empty()) origin = String(OriginOfUrl(request.Header("Referer")));
  return origin.empty() ? origin : WithoutDefaultPort(Folded(origin));
}

bool PostedFromPageOrigin(const THttpRequest& request) {
  String posted = PostedOrigin(request);
  return posted.empty() || posted == PageOrigin(request);
}

}  // namespace kav
