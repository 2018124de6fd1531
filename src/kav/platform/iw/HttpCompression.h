// Compression of answers: an answer of a few kilobytes or more goes gzip-compressed to a browser
// that accepts it. A page of a long list shrinks several times over; small answers, which would
// gain little, go as they are.
#pragma once

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

// Whether the request's Accept-Encoding takes gzip (not with q=0).
bool AcceptsGzip(const THttpRequest& request);
// `data` in the gzip format; raises Exception when zlib fails.
String Gzip(std::string_view data);
// Compresses the response's body in place when the browser accepts gzip and the body is large
// enough to gain from it; the answer then says so (Content-Encoding, Vary).
void CompressAnswer(THttpResponse& response, bool acceptsGzip);

}  // namespace kav
