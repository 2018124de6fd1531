// Compressed answers: which requests take gzip, and a large answer going compressed over
// loopback while small ones and browsers that refuse it get the bytes as they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <kav/platform/iw/HttpCompression.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/Resources.h>
#include "RawHttp.h"

namespace kav {

namespace {
String Gunzip(const String& data) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  String out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

TRawResponse GetWithEncoding(uint16_t port, const String& target, const String& encoding) {
  return ParseResponse(RawExchange(port, "GET " + target +
                                             " HTTP/1.1\r\nHost: localhost\r\n"
                                             "Accept-Encoding: " +
                                             encoding + "\r\nConnection: close\r\n\r\n"));
}
}  // namespace

TEST(HttpCompression, AcceptEncodingIsReadAsBrowsersWriteIt) {
  const struct {
    const char* Header;
    bool Gzip;
  } cases[] = {
      {"gzip, deflate, br", true}, {"br;q=1.0, GZIP;q=0.5", true}, {"*", true}, {"gzip;q=0", false},
      {"gzip; q=0.000", false},    {"deflate, br", false},         {"", false}, {"x-gzip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Header);
    THttpRequest request;
    request.Headers.emplace_back("Accept-Encoding", c.Header);
    EXPECT_EQ(AcceptsGzip(request), c.Gzip);
  }
}

TEST(HttpCompression, LargeAnswersGoCompressedToBrowsersThatTakeIt) {
  RegisterIw();
  TIWServerController controller;
  controller.SetPort(0);
  const uint16_t port = controller.Start();
  const String script(GetResource("IW_CLIENT_JS").Bytes);
  ASSERT_GT(script.size(), 4096u);

  TRawResponse compressed = GetWithEncoding(port, "/iw/client.js", "gzip, deflate");
  EXPECT_EQ(compressed.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(compressed.Header("Vary"), "Accept-Encoding");
  EXPECT_LT(compressed.Body.size(), script.size() / 2);
  EXPECT_EQ(Gunzip(compressed.Body), script);

  TRawResponse refused = GetWithEncoding(port, "/iw/client.js", "gzip;q=0");
  EXPECT_EQ(refused.Header("Content-Encoding"), "");
  EXPECT_EQ(refused.Body, script);
  // A small answer is not worth it.
  TRawResponse small = GetWithEncoding(port, "/iw/none.js", "gzip");
  EXPECT_EQ(small.Status, 404);
  EXPECT_EQ(small.Header("Content-Encoding"), "");
}

}  // namespace kav
