#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <kav/platform/iw/IWServerController.h>

namespace kav {

int ConnectFrom(const char* source, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw Exception("socket failed");
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw Exception("connect failed");
  }
  return fd;
}

String RawExchange(uint16_t port, const String& bytes, const char* source) {
  int fd = ConnectFrom(source, port);
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early (a refused header)
    sent += static_cast<size_t>(n);
  }
  return ReadUntilClosed(fd);
}

String ReadUntilClosed(int fd) {
  String answer;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

namespace {
void Run(const String& command) {
  if (std::system((command + " 2>/dev/null").c_str()) != 0) throw Exception("failed: " + command);
}

// Reads what the server sends until it closes; returns whether it closed with a close_notify.
bool ReadAll(SSL* ssl, String& answer) {
  char buf[4096];
  for (;;) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN;
    answer.append(buf, static_cast<size_t>(n));
  }
}
}  // namespace

TTestCertificate::TTestCertificate(bool rsa) {
  char folder[] = "/tmp/kav-tls-XXXXXX";
  if (!mkdtemp(folder)) throw Exception("mkdtemp failed");
  Folder = folder;
  CertificateFile = Folder + "/cert.pem";
  KeyFile = Folder + "/key.pem";
  OtherKeyFile = Folder + "/other-key.pem";
  Run(String("openssl req -x509 -newkey ") +
      (rsa ? "rsa:2048" : "ec -pkeyopt ec_paramgen_curve:P-256") +
      " -nodes -days 2"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
      KeyFile + " -out " + CertificateFile);
  Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + OtherKeyFile);
}

TTestCertificate::~TTestCertificate() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}

String TlsExchange(uint16_t port, const String& bytes, const String& trustedFile, bool* cleanEnd,
                   const char* source) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                            &SSL_CTX_free);
  if (SSL_CTX_load_verify_locations(context.get(), trustedFile.c_str(), nullptr) != 1)
    throw Exception("cannot load " + trustedFile);
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), &SSL_free);
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
  int fd = ConnectFrom(source, port);
  SSL_set_fd(ssl.get(), fd);
  if (SSL_connect(ssl.get()) != 1) {
    close(fd);
    throw Exception("TLS handshake failed");
  }
  SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size()));
  String answer;
  bool clean = ReadAll(ssl.get(), answer);
  if (cleanEnd) *cleanEnd = clean;
  close(fd);
  return answer;
}

TRawResponse ParseResponse(const String& raw) {
  TRawResponse r;
  size_t end = raw.find("\r\n\r\n");
  if (raw.size() < 12 || end == String::npos) return r;
  r.Status = static_cast<int>(StrToInt(raw.substr(9, 3)));
  r.Head = raw.substr(0, end);
  r.Body = raw.substr(end + 4);
  return r;
}

String TRawResponse::Header(std::string_view name) const {
  size_t from = 0;
  while ((from = Head.find("\r\n", from)) != String::npos) {
    from += 2;
    size_t colon = Head.find(':', from);
    size_t eol = Head.find("\r\n", from);
    if (colon != String::npos && colon < eol && SameText(Head.substr(from, colon - from), name)) {
      size_t value = Head.find_first_not_of(' ', colon + 1);
      return Head.substr(value, (eol == String::npos ? Head.size() : eol) - value);
    }
  }
  return String();
}

namespace {
String CookieLine(const String& cookie) {
  if (cookie.empty()) return String();
  return "Cookie: " + String(TIWServerController::kSessionCookie) + "=" + cookie + "\r\n";
}
}  // namespace

TRawResponse HttpGet(uint16_t port, const String& target, const String& cookie) {
  return ParseResponse(RawExchange(port, "GET " + target +
                                             " HTTP/1.1\r\nHost: localhost\r\n"
                                             "Connection: close\r\n" +
                                             CookieLine(cookie) + "\r\n"));
}

TRawResponse HttpPost(uint16_t port, const String& body, const String& cookie) {
  return ParseResponse(RawExchange(
      port, "POST / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + CookieLine(cookie) +
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                IntToStr(static_cast<int64_t>(body.size())) + "\r\n\r\n" + body));
}

String AttributeValue(const String& html, const String& name) {
  String key = name + "=\"";
  size_t from = html.find(key);
  if (from == String::npos) return String();
  from += key.size();
  return html.substr(from, html.find('"', from) - from);
}

String SessionCookieOf(const TRawResponse& response) {
  String prefix = String(TIWServerController::kSessionCookie) + "=";
  String value = response.Header("Set-Cookie");
  if (!value.starts_with(prefix)) return String();
  return value.substr(prefix.size(), value.find(';') - prefix.size());
}

}  // namespace kav
