// The requests and answers that pass between the HTTP server and the web layer, and the few
// parsers the web layer needs for them (cookies, URL-encoded forms).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

struct THttpRequest {
  String Method;  // "GET", "POST", ...
  String Target;  // path and query as sent: "/gfx/user.gif?x=1"
  std::vector<std::pair<String, String>> Headers;
  String Body;
  // The client's IP address as text: the peer's, or behind a trusted proxy the one it
  // forwarded; empty when read without a socket.
  String ClientAddress;
  // Reached over https: TLS to this server, or as a trusted proxy says, to the proxy.
  bool Secure = false;

  // The first header of that name (compared with A-Z folded), or empty.
  String Header(std::string_view name) const;
  // The target without its query.
  String Path() const;
};

struct THttpResponse {
  int Status = 200;
  String ContentType = "text/plain; charset=utf-8";
  std::vector<std::pair<String, String>> Headers;
  String Body;
  bool Close = false;  // the connection is closed after this answer

  void SetHeader(const String& name, const String& value);
  static THttpResponse Text(int status, String body);
};

// Cookie header "a=1; b=2" to its pairs; a repeated name keeps its first value.
std::map<String, String, std::less<>> ParseCookies(std::string_view header);
// "%41+b" to "A b"; an invalid escape raises EConvertError.
String UrlDecode(std::string_view text);
// application/x-www-form-urlencoded pairs in the order sent; repeated names are kept.
std::vector<std::pair<String, String>> ParseUrlEncoded(std::string_view body);

}  // namespace kav
