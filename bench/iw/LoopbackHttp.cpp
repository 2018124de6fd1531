#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kav {

TLoopbackHttp::TLoopbackHttp(uint16_t port) : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
  if (FSocket < 0) throw Exception("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(FSocket);
    throw Exception("connect failed");
  }
}

TLoopbackHttp::~TLoopbackHttp() {
  close(FSocket);
}

String TLoopbackHttp::Exchange(const String& method, const String& body, const String& cookie,
                               String& head) {
  String request = method + " / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
  if (method == "POST")
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               IntToStr(static_cast<int64_t>(body.size())) + "\r\n";
  request += "\r\n" + body;
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = send(FSocket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw Exception("send failed");
    sent += static_cast<size_t>(n);
  }
  auto readMore = [this] {
    char buf[65536];
    ssize_t n = recv(FSocket, buf, sizeof buf, 0);
    if (n <= 0) throw Exception("connection closed");
    FPending.append(buf, static_cast<size_t>(n));
  };
  size_t end;
  while ((end = FPending.find("\r\n\r\n")) == String::npos) readMore();
  head = FPending.substr(0, end);
  const String key = "Content-Length: ";
  size_t at = head.find(key);
  size_t length =
      at == String::npos
          ? 0
          : StrToInt(head.substr(at + key.size(), head.find("\r\n", at) - at - key.size()));
  while (FPending.size() < end + 4 + length) readMore();
  String answer = FPending.substr(end + 4, length);
  FPending.erase(0, end + 4 + length);
  return answer;
}

}  // namespace kav
