#include <kav/platform/iw/HttpForwarding.h>

#include <arpa/inet.h>

#include <algorithm>

namespace kav {

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The comma-separated entries of every header named `name`, in the order sent: repeated
// headers are one list.
std::vector<String> ListEntries(const THttpRequest& request, std::string_view name) {
  std::vector<String> entries;
  for (const auto& [key, value] : request.Headers) {
    if (!SameText(key, name)) continue;
    std::string_view rest = value;
    for (;;) {
      size_t comma = rest.find(',');
      entries.emplace_back(Trim(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return entries;
}

// ":4711": a port as a proxy appends it.
bool IsPortSuffix(std::string_view s) {
  if (s.size() < 2 || s.size() > 6 || s[0] != ':') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An X-Forwarded-For entry is an address, and some proxies add the client's port:
// "192.0.2.1:4711", "[2001:db8::1]:4711". Empty when it is neither.
String ForwardedAddress(std::string_view entry) {
  if (entry.starts_with('[')) {
    size_t end = entry.find(']');
    if (end == std::string_view::npos) return String();
    std::string_view after = entry.substr(end + 1);
    if (!after.empty() && !IsPortSuffix(after)) return String();
    return CanonicalAddress(entry.substr(1, end - 1));
  }
  size_t colon = entry.find(':');
  // More than one colon is IPv6 without brackets, which has no room for a port.
  if (colon == std::string_view::npos || entry.find(':', colon + 1) != std::string_view::npos)
    return CanonicalAddress(entry);
  if (!IsPortSuffix(entry.substr(colon))) return String();
  return CanonicalAddress(entry.substr(0, colon));
}
}  // namespace

String CanonicalAddress(std::string_view text) {
  String copy(text);
  char out[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) return inet_ntop(AF_INET, &v4, out, sizeof out);
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) != 1) return String();
  // A dual-stack socket shows IPv4 peers this way; one client must have one address.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return inet_ntop(AF_INET, &v6.s6_addr[12], out, sizeof out);
  return inet_ntop(AF_INET6, &v6, out, sizeof out);
}

TTrustedProxies::TTrustedProxies(const std::vector<String>& addresses) {
  for (const String& address : addresses) {
    String canonical = CanonicalAddress(address);
    if (canonical.empty()) throw Exception("Not an IP address for a trusted proxy: " + address);
    FAddresses.push_back(canonical);
  }
}

bool TTrustedProxies::Trusts(std::string_view canonicalAddress) const {
  return std::find(FAddresses.begin(), FAddresses.end(), canonicalAddress) != FAddresses.end();
}

void TTrustedProxies::Apply(THttpRequest& request) const {
  if (!Trusts(request.ClientAddress)) return;
  // Each proxy appends the peer it saw; entries left of an untrusted one may be made up.
  std::vector<String> forwardedFor = ListEntries(request, "X-Forwarded-For");
  for (auto it = forwardedFor.rbegin(); it != forwardedFor.rend(); ++it) {
    String address = ForwardedAddress(*it);
    // A malformed entry stops the walk at the last hop known: a proxy it came through.
    if (address.empty()) break;
    request.ClientAddress = address;
    if (!Trusts(address)) break;
  }
  // The nearest proxy speaks last, and it is the one trusted.
  std::vector<String> proto = ListEntries(request, "X-Forwarded-Proto");
  if (!proto.empty()) request.Secure = SameText(proto.back(), "https");
}

}  // namespace kav
