// Who a request comes from when a reverse proxy stands in front: the proxies whose
// X-Forwarded-For and X-Forwarded-Proto are believed. From any other peer those headers are
// ignored, since anyone can send them.
#pragma once

#include <vector>

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

// An IPv4 or IPv6 address in its canonical text ("::ffff:10.0.0.1" is "10.0.0.1"), or empty
// when the text is not one.
String CanonicalAddress(std::string_view text);

class TTrustedProxies {
 public:
  TTrustedProxies() = default;
  // Raises Exception for an entry that is not an IP address.
  explicit TTrustedProxies(const std::vector<String>& addresses);

  bool Trusts(std::string_view canonicalAddress) const;
  // For a request whose ClientAddress is still its peer's (canonical) and whose Secure says
  // whether that hop was TLS: from a trusted peer, the client is the right-most entry of
  // X-Forwarded-For that is not a trusted proxy, and X-Forwarded-Proto's right-most value
  // says whether the client used https.
  void Apply(THttpRequest& request) const;

 private:
  std::vector<String> FAddresses;  // canonical
};

}  // namespace kav
