// Hand-made HTTP/1.1 exchanges over loopback, for checking what the server answers to bytes a
// browser would never send.
#pragma once

#include <cstdint>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

struct TRawResponse {
  int Status = 0;  // 0: the connection closed without an answer
  String Head;     // status line and headers
  String Body;
  // The first header of that name (A-Z folded), or empty.
  String Header(std::string_view name) const;
};

// A socket connected to 127.0.0.1:port from `source` (any address of 127.0.0.0/8 is this
// machine, so tests can play several clients).
int ConnectFrom(const char* source, uint16_t port);
// Sends `bytes` to 127.0.0.1:port from `source` and reads until the server closes the
// connection.
String RawExchange(uint16_t port, const String& bytes, const char* source = "127.0.0.1");
// What the server sends on `fd` until it closes the connection (10 s at most); closes `fd`.
String ReadUntilClosed(int fd);
TRawResponse ParseResponse(const String& raw);

// A self-signed certificate for 127.0.0.1 with its key, and a key of another certificate, made
// with the openssl program in a temporary folder that goes with the object. The certificate's
// key is EC, or RSA when asked (RSA also allows key exchanges without forward secrecy).
struct TTestCertificate {
  explicit TTestCertificate(bool rsa = false);
  ~TTestCertificate();
  TTestCertificate(const TTestCertificate&) = delete;
  TTestCertificate& operator=(const TTestCertificate&) = delete;
  String Folder, CertificateFile, KeyFile, OtherKeyFile;
};

// RawExchange over TLS, trusting only the certificate in `trustedFile` and only for
// 127.0.0.1. `cleanEnd` tells whether the server ended with a close_notify. A failed handshake
// raises Exception.
String TlsExchange(uint16_t port, const String& bytes, const String& trustedFile,
                   bool* cleanEnd = nullptr, const char* source = "127.0.0.1");

// A request with Connection: close; `cookie` is the session id or empty.
TRawResponse HttpGet(uint16_t port, const String& target, const String& cookie = {});
TRawResponse HttpPost(uint16_t port, const String& body, const String& cookie = {});

// The value of a page attribute (data-iw-seq="3") in the HTML, or empty.
String AttributeValue(const String& html, const String& name);
// The session id a response sets, or empty.
String SessionCookieOf(const TRawResponse& response);

}  // namespace kav
