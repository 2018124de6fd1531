// A small HTTP/1.1 server: a bounded thread pool, explicit limits, and handlers that may answer
// later from another thread. The web layer sees only this interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

struct THttpLimits {
  size_t HeaderLimit = 16 * 1024;  // beyond it: 431
  size_t BodyLimit = 1024 * 1024;  // beyond it: 413
  // A connection over a cap takes the place of the connection idle longest (from its own
  // address when that address is at its cap); with none idle it is answered 503 with
  // Retry-After and closed. The server-wide cap is also held to half the descriptor limit, so
  // that one address, held to its own cap, leaves room for the others.
  int MaxConnections = 4096;
  int MaxConnectionsPerAddress = 32;
  std::chrono::seconds HeaderTimeout{10};  // to send a request's line and headers
  std::chrono::seconds IdleTimeout{30};    // to send a body, read an answer or send nothing
  std::chrono::seconds StopTimeout{10};    // for the requests under way at Stop
  int Threads = 4;  // that read and write connections; handlers run elsewhere
};

// What a connection makes of `bytes` arriving `pieceSize` at a time, without a socket: the
// requests it reads, up to one that closes the connection, and the refusal status that ends it
// (0: the bytes ran out first). The same reading as the server's; for tests and fuzzing.
struct THttpReading {
  std::vector<THttpRequest> Requests;
  int Refusal = 0;
};
THttpReading ReadHttpRequests(std::string_view bytes, const THttpLimits& limits, size_t pieceSize);

class THttpServer {
 public:
  // Answers a request exactly once, from any thread.
  using TReply = std::function<void(THttpResponse)>;
  using THandler = std::function<void(THttpRequest, TReply)>;

  THttpServer(THttpLimits limits, THandler handler);
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;
  ~THttpServer();  // Stop

  // Serves every connection over TLS, with a certificate chain and its private key (PEM
  // files). Raises Exception, naming the file, when one cannot be read or used or the key does
  // not belong to the certificate. Before Listen.
  void UseTls(const String& certificateChainFile, const String& privateKeyFile);
  // The peers whose X-Forwarded-For and X-Forwarded-Proto are believed (see TTrustedProxies);
  // their connections count only toward the server-wide cap, being all the clients behind
  // them. Raises Exception
  // for an entry that is not an IP address. Before Listen.
  void SetTrustedProxies(const std::vector<String>& addresses);
  // Headers that every answer carries, the server's own refusals included; an answer that sets
  // one of them itself keeps its own value. Before Listen.
  void SetAnswerHeaders(std::vector<std::pair<String, String>> headers);
  // Raises the process's soft descriptor limit to its hard one, binds, starts the pool and
  // returns the bound port (port 0 picks a free one). A failure to bind raises Exception.
  uint16_t Listen(const String& address, uint16_t port);
  // Blocks until the process receives SIGINT or SIGTERM.
  void WaitForStopSignal();
  // Stops accepting, lets the requests under way finish (answered with Connection: close), then
  // joins the pool. Repeating it changes nothing.
  void Stop();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace kav
