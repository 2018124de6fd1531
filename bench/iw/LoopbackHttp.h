// One keep-alive HTTP/1.1 connection to 127.0.0.1, as a browser holds it, for measuring the
// server over the network stack.
#pragma once

#include <cstdint>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TLoopbackHttp {
 public:
  explicit TLoopbackHttp(uint16_t port);
  ~TLoopbackHttp();
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  // Sends a request and returns the answer's body; `head` gets the status line and headers.
  String Exchange(const String& method, const String& body, const String& cookie, String& head);

 private:
  int FSocket;
  String FPending;  // bytes read past the last answer
};

}  // namespace kav
