// The cost of TLS on the server over loopback, plain HTTP beside HTTPS (first arg 0 and 1):
// round trips on one kept-alive connection for an answer of a patch's size and of a whole
// page's (second arg, bytes), which TLS sends in several records; new connections, each with
// its handshake.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <kav/platform/iw/HttpServer.h>

namespace kav {

namespace {

// A certificate and key made once with the openssl program.
struct TCertificate {
  TCertificate() {
    char folder[] = "/tmp/kav-https-bench-XXXXXX";
    if (!mkdtemp(folder)) throw Exception("mkdtemp failed");
    Folder = folder;
    String command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
        " -days 2 -subj /CN=127.0.0.1 -keyout " +
        Folder + "/key.pem -out " + Folder + "/cert.pem 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw Exception("openssl failed");
  }
  ~TCertificate() { std::filesystem::remove_all(Folder); }
  String Folder;
};

struct TServer {
  TServer(bool tls, size_t bodySize)
      : Server(THttpLimits(), [bodySize](THttpRequest, THttpServer::TReply reply) {
          reply(THttpResponse::Text(200, String(bodySize, 'x')));
        }) {
    static const TCertificate certificate;
    if (tls) Server.UseTls(certificate.Folder + "/cert.pem", certificate.Folder + "/key.pem");
    Port = Server.Listen("127.0.0.1", 0);
  }
  THttpServer Server;
  uint16_t Port = 0;
};

// One client connection, plain or TLS (the certificate is not checked: only the cost counts).
class TClient {
 public:
  TClient(uint16_t port, bool tls) : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw Exception("connect failed");
    if (!tls) return;
    FContext.reset(SSL_CTX_new(TLS_client_method()));
    FSsl.reset(SSL_new(FContext.get()));
    SSL_set_fd(FSsl.get(), FSocket);
    if (SSL_connect(FSsl.get()) != 1) throw Exception("handshake failed");
  }
  ~TClient() { close(FSocket); }

  // Sends a GET and reads its whole answer of `bodySize` bytes.
  void Get(bool last, size_t bodySize) {
    String request =
        String("GET / HTTP/1.1\r\nHost: x\r\n") + (last ? "Connection: close\r\n" : "") + "\r\n";
    Send(request.data(), request.size());
    String answer;
    char buf[16384];
    for (size_t end = String::npos; end == String::npos || answer.size() < end + 4 + bodySize;) {
      int n = Receive(buf, sizeof buf);
      if (n <= 0) throw Exception("answer cut short");
      answer.append(buf, static_cast<size_t>(n));
      end = answer.find("\r\n\r\n");
    }
  }

 private:
  void Send(const char* data, size_t size) {
    if (FSsl)
      SSL_write(FSsl.get(), data, static_cast<int>(size));
    else
      send(FSocket, data, size, MSG_NOSIGNAL);
  }
  int Receive(char* buf, size_t size) {
    if (FSsl) return SSL_read(FSsl.get(), buf, static_cast<int>(size));
    return static_cast<int>(recv(FSocket, buf, size, 0));
  }

  int FSocket;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> FContext{nullptr, &SSL_CTX_free};
  std::unique_ptr<SSL, decltype(&SSL_free)> FSsl{nullptr, &SSL_free};
};

void BM_RequestsOnOneConnection(benchmark::State& state) {
  bool tls = state.range(0) != 0;
  size_t bodySize = static_cast<size_t>(state.range(1));
  TServer server(tls, bodySize);
  TClient client(server.Port, tls);
  for (auto _ : state) client.Get(false, bodySize);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestsOnOneConnection)
    ->ArgsProduct({{0, 1}, {4096, 40000}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_NewConnections(benchmark::State& state) {
  bool tls = state.range(0) != 0;
  TServer server(tls, 4096);
  for (auto _ : state) TClient(server.Port, tls).Get(true, 4096);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewConnections)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

}  // namespace kav
