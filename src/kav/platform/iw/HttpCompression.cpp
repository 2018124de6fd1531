#include <kav/platform/iw/HttpCompression.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace kav {

namespace {
// Below this a compressed answer saves less than a network packet.
constexpr size_t kMinimumSize = 2048;
// Measured on the opening answer of the administration page at 10,000 users (16 KB): level 1
// gives 2,554 bytes in 45 us, 6 gives 2,340 in 136 us, 9 gives 2,209 in 222 us. Level 6 saves
// 8 % for a tenth of a millisecond; 9 saves 5 % more for as much time again.
constexpr int kLevel = 6;

String Lower(std::string_view text) {
  String out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "q=0", "q=0.0", "q=0.000": the coding is refused.
bool RefusedQuality(std::string_view parameters) {
  const size_t q = parameters.find("q=");
  if (q == std::string_view::npos) return false;
  std::string_view value = Trim(parameters.substr(q + 2));
  if (value.empty() || value[0] != '0') return false;
  return value.find_first_not_of("0.") == std::string_view::npos;
}
}  // namespace

bool AcceptsGzip(const THttpRequest& request) {
  const String header = Lower(request.Header("Accept-Encoding"));
  std::string_view rest = header;
  while (!rest.empty()) {
    const size_t comma = std::min(rest.find(','), rest.size());
    std::string_view entry = rest.substr(0, comma);
    rest.remove_prefix(std::min(comma + 1, rest.size()));
    const size_t semicolon = std::min(entry.find(';'), entry.size());
    const std::string_view coding = Trim(entry.substr(0, semicolon));
    if (coding == "gzip" || coding == "*")
      return !RefusedQuality(entry.substr(std::min(semicolon + 1, entry.size())));
  }
  return false;
}

String Gzip(std::string_view data) {
  z_stream stream{};
  // 15 window bits plus 16: the gzip wrapper instead of zlib's own.
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Compression could not start");
  String out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw Exception("Compression failed");
  return out;
}

void CompressAnswer(THttpResponse& response, bool acceptsGzip) {
  if (response.Body.size() < kMinimumSize) return;
  response.SetHeader("Vary", "Accept-Encoding");
  if (!acceptsGzip) return;
  response.Body = Gzip(response.Body);
  response.SetHeader("Content-Encoding", "gzip");
}

}  // namespace kav
