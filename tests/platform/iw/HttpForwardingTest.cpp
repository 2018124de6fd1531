// Who a request comes from behind reverse proxies: only what trusted proxies say counts.
#include <gtest/gtest.h>

#include <kav/platform/iw/HttpForwarding.h>

namespace kav {

TEST(CanonicalAddress, OneTextPerAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"::ffff:10.0.0.1", "10.0.0.1"},
      {"2001:DB8:0::1", "2001:db8::1"},
      {"::1", "::1"},
      {"10.0.0.1:80", ""},
      {"[::1]", ""},
      {"unknown", ""},
      {"", ""},
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(CanonicalAddress(text), canonical) << text;
}

TEST(TrustedProxies, ClientIsTheRightMostEntryNoTrustedProxyAdded) {
  const TTrustedProxies proxies({"10.0.0.1", "::ffff:10.0.0.2"});
  const struct {
    const char* Case;
    const char* Peer;
    std::vector<std::pair<String, String>> Headers;
    const char* Client;
    bool Secure;
  } cases[] = {
      {"an untrusted peer is taken as it is",
       "203.0.113.5",
       {{"X-Forwarded-For", "198.51.100.7"}, {"X-Forwarded-Proto", "https"}},
       "203.0.113.5",
       false},
      {"a trusted proxy names the client",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7"}, {"x-forwarded-proto", "HTTPS"}},
       "198.51.100.7",
       true},
      {"what the client made up, left of it, is skipped",
       "10.0.0.1",
       {{"X-Forwarded-For", "6.6.6.6, 198.51.100.7"}},
       "198.51.100.7",
       false},
      {"trusted proxies in a chain are walked past",
       "10.0.0.1",
       {{"X-Forwarded-For", "6.6.6.6, 198.51.100.7 ,10.0.0.2"}},
       "198.51.100.7",
       false},
      {"repeated headers are one list",
       "10.0.0.1",
       {{"X-Forwarded-For", "6.6.6.6"}, {"X-Forwarded-For", "198.51.100.7"}},
       "198.51.100.7",
       false},
      {"a malformed entry stops at the proxy",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7, junk"}},
       "10.0.0.1",
       false},
      {"only trusted hops: the farthest",
       "10.0.0.1",
       {{"X-Forwarded-For", "10.0.0.2"}},
       "10.0.0.2",
       false},
      {"an entry with its port",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7:4711"}},
       "198.51.100.7",
       false},
      {"an IPv6 entry with its port",
       "10.0.0.1",
       {{"X-Forwarded-For", "[2001:DB8::7]:4711"}},
       "2001:db8::7",
       false},
      {"an IPv6 entry in brackets",
       "10.0.0.1",
       {{"X-Forwarded-For", "[2001:db8::7]"}},
       "2001:db8::7",
       false},
      {"a trusted hop with its port is walked past",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7, 10.0.0.2:443"}},
       "198.51.100.7",
       false},
      {"a port that is not a number is malformed",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7:http"}},
       "10.0.0.1",
       false},
      {"an empty port is malformed",
       "10.0.0.1",
       {{"X-Forwarded-For", "198.51.100.7:"}},
       "10.0.0.1",
       false},
      {"a bracket never closed is malformed",
       "10.0.0.1",
       {{"X-Forwarded-For", "[2001:db8::7:4711"}},
       "10.0.0.1",
       false},
      {"no header: the proxy itself", "10.0.0.1", {}, "10.0.0.1", false},
      {"the nearest proxy's word on the scheme",
       "10.0.0.1",
       {{"X-Forwarded-Proto", "https, http"}},
       "10.0.0.1",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    THttpRequest request;
    request.ClientAddress = c.Peer;
    request.Headers = c.Headers;
    proxies.Apply(request);
    EXPECT_EQ(request.ClientAddress, c.Client);
    EXPECT_EQ(request.Secure, c.Secure);
  }
}

TEST(TrustedProxies, ATrustedProxySaysWhetherTheClientUsedHttps) {
  const TTrustedProxies proxies({"10.0.0.1"});
  THttpRequest request;
  request.ClientAddress = "10.0.0.1";
  request.Secure = true;  // TLS between the proxy and us, plain HTTP before it
  request.Headers = {{"X-Forwarded-Proto", "http"}};
  proxies.Apply(request);
  EXPECT_FALSE(request.Secure);
}

TEST(TrustedProxies, AnEntryThatIsNotAnAddressRaises) {
  EXPECT_THROW(TTrustedProxies({"10.0.0.1", "proxy.example"}), Exception);
}

}  // namespace kav
