#include <kav/platform/iw/HttpServer.h>

#include <sys/resource.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <kav/platform/iw/HttpForwarding.h>
#include <kav/platform/iw/IWLog.h>

namespace kav {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// A header line ends at CR or LF; nothing from a request may start a header of its own.
String HeaderSafe(std::string_view value) {
  String out;
  for (char c : value)
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  return out;
}

// A connection waiting for its handler's answer.
class TAnswerable {
 public:
  virtual ~TAnswerable() = default;
  // Hands the answer to the connection's strand; none closes the connection. Called once.
  virtual void Answer(std::optional<THttpResponse> response) = 0;
};

// A connection that can be closed from another thread when a newcomer needs its place.
class TEvictable {
 public:
  virtual ~TEvictable() = default;
  virtual void Evict() = 0;
};

// What the listener and its connections share; kept alive by every connection and reply.
struct TServerState {
  THttpLimits Limits;
  THttpServer::THandler Handler;
  std::optional<net::ssl::context> Tls;  // set: every connection is TLS
  TTrustedProxies Proxies;
  std::vector<std::pair<String, String>> AnswerHeaders;
  int MaxConnections = 0;  // the limits' cap held to the descriptors at Listen
  std::mutex Lock;
  std::map<String, int, std::less<>> ConnectionsPerAddress;
  std::condition_variable Idle;
  int RequestsUnderWay = 0;
  bool Stopping = false;

  // The connections counted toward the caps, by id, and those of them waiting for a request
  // to start, oldest idle first: a newcomer over a cap takes the place of one of those.
  struct TOpenConnection {
    String Address;
    std::weak_ptr<TEvictable> Connection;
    uint64_t IdleTurn = 0;  // its key in IdleOrder; 0: not idle
  };
  std::map<uint64_t, TOpenConnection> Open;
  std::map<uint64_t, uint64_t> IdleOrder;  // turn to id
  uint64_t LastId = 0, LastTurn = 0;

  // Counts a new connection from `address` and returns its id, or 0 when a cap is reached and
  // no idle connection can give way; the one that does is handed back in `evicted`, to be
  // closed after the lock.
  uint64_t AdmitConnection(const String& address, std::shared_ptr<TEvictable>& evicted) {
    std::lock_guard guard(Lock);
    auto fromAddress = ConnectionsPerAddress.find(address);
    // Every client behind a trusted proxy shares its address: only the server's cap holds.
    bool capped = !Proxies.Trusts(address) && fromAddress != ConnectionsPerAddress.end() &&
                  fromAddress->second >= Limits.MaxConnectionsPerAddress;
    if (capped || Open.size() >= static_cast<size_t>(MaxConnections)) {
      // The address's own idle connection frees its cap and the server's alike.
      auto idle = OldestIdle(capped ? &address : nullptr);
      if (idle == IdleOrder.end()) return 0;
      evicted = Open[idle->second].Connection.lock();
      Forget(Open.find(idle->second));
    }
    ++ConnectionsPerAddress[address];
    // Idle from the start: it has sent nothing yet.
    TOpenConnection& admitted = Open[++LastId];
    admitted.Address = address;
    IdleOrder[admitted.IdleTurn = ++LastTurn] = LastId;
    return LastId;
  }
  // A connection given way or ended changes nothing the second time.
  void EndConnection(uint64_t id) {
    std::lock_guard guard(Lock);
    auto it = Open.find(id);
    if (it != Open.end()) Forget(it);
  }
  // Marks a connection idle (waiting for a request's first byte) or not; false when it gave
  // way meanwhile, and must close.
  bool SetIdle(uint64_t id, std::weak_ptr<TEvictable> connection) {
    std::lock_guard guard(Lock);
    auto it = Open.find(id);
    if (it == Open.end()) return false;
    it->second.Connection = std::move(connection);
    if (!it->second.IdleTurn) IdleOrder[it->second.IdleTurn = ++LastTurn] = id;
    return true;
  }
  bool SetBusy(uint64_t id) {
    std::lock_guard guard(Lock);
    auto it = Open.find(id);
    if (it == Open.end()) return false;
    IdleOrder.erase(it->second.IdleTurn);
    it->second.IdleTurn = 0;
    return true;
  }

  std::map<uint64_t, uint64_t>::iterator OldestIdle(const String* address) {
    auto idle = IdleOrder.begin();
    while (address && idle != IdleOrder.end() && Open[idle->second].Address != *address) ++idle;
    return idle;
  }
  void Forget(std::map<uint64_t, TOpenConnection>::iterator open) {
    IdleOrder.erase(open->second.IdleTurn);
    auto fromAddress = ConnectionsPerAddress.find(open->second.Address);
    if (--fromAddress->second == 0) ConnectionsPerAddress.erase(fromAddress);
    Open.erase(open);
  }

  bool BeginRequest() {
    std::lock_guard guard(Lock);
    if (Stopping) return false;
    ++RequestsUnderWay;
    return true;
  }
  void EndRequest() {
    std::lock_guard guard(Lock);
    if (--RequestsUnderWay == 0) Idle.notify_all();
  }
  bool IsStopping() {
    std::lock_guard guard(Lock);
    return Stopping;
  }

  // The connections awaiting an answer are held here rather than by their replies: a reply
  // kept past Stop (in a session's queue, by a worker thread) would otherwise free its socket
  // after the pool that owns it.
  std::map<uint64_t, std::shared_ptr<TAnswerable>> Awaiting;  // under Lock
  uint64_t LastTicket = 0;

  uint64_t Await(std::shared_ptr<TAnswerable> connection) {
    std::lock_guard guard(Lock);
    Awaiting.emplace(++LastTicket, std::move(connection));
    return LastTicket;
  }
  // The first answer for a ticket reaches its connection; later ones, and any after Stop,
  // nothing. Under the lock, so that Stop cannot free the pool while one is being handed over.
  void Deliver(uint64_t ticket, std::optional<THttpResponse> response) {
    std::shared_ptr<TAnswerable> connection;  // released after the lock
    std::lock_guard guard(Lock);
    auto node = Awaiting.extract(ticket);
    if (node.empty()) return;
    connection = std::move(node.mapped());
    connection->Answer(std::move(response));
  }
  // After the pool has stopped: the connections still waiting are closed while it exists.
  void DropAwaiting() {
    std::map<uint64_t, std::shared_ptr<TAnswerable>> dropped;
    {
      std::lock_guard guard(Lock);
      dropped.swap(Awaiting);
    }
  }
};

// What a handler's reply holds: called, it answers once; its last copy dropped unanswered,
// the connection is closed.
class TReplyTicket {
 public:
  TReplyTicket(std::shared_ptr<TServerState> state, uint64_t ticket)
      : FState(std::move(state)), FTicket(ticket) {}
  TReplyTicket(const TReplyTicket&) = delete;
  TReplyTicket& operator=(const TReplyTicket&) = delete;
  ~TReplyTicket() { FState->Deliver(FTicket, std::nullopt); }
  void Answer(THttpResponse response) { FState->Deliver(FTicket, std::move(response)); }

 private:
  std::shared_ptr<TServerState> FState;
  uint64_t FTicket;
};

THttpServer::TReply AwaitingReply(const std::shared_ptr<TServerState>& state,
                                  std::shared_ptr<TAnswerable> connection) {
  auto ticket = std::make_shared<TReplyTicket>(state, state->Await(std::move(connection)));
  return [ticket](THttpResponse response) { ticket->Answer(std::move(response)); };
}

THttpRequest ToRequest(http::request<http::string_body>&& req, const String& clientAddress) {
  THttpRequest r;
  r.ClientAddress = clientAddress;
  r.Method = String(req.method_string());
  r.Target = String(req.target());
  for (const auto& field : req) r.Headers.emplace_back(field.name_string(), field.value());
  r.Body = std::move(req.body());
  return r;
}

// Reads requests from what a client sends, feeding the parser itself, so that nothing it throws
// leaves the reader and every structure it must hold whole (headers, chunk lines, trailers) is
// bounded by the header limit.
class TRequestReader {
 public:
  explicit TRequestReader(const THttpLimits& limits) : FLimits(limits) {}

  // A fresh parser for the next request; what is buffered stays for it.
  void Begin() {
    FParser.emplace();
    FParser->header_limit(static_cast<std::uint32_t>(FLimits.HeaderLimit));
    FParser->body_limit(FLimits.BodyLimit);
  }
  // Parses what is buffered; returns a refusal status, or 0: Done(), or more bytes needed.
  int Step() {
    int refusal = 0;
    try {
      refusal = ParseBuffered();
    } catch (const std::exception&) {
      refusal = 400;
    }
    if (refusal || Done()) return refusal;
    return FBuffer.size() >= FLimits.HeaderLimit ? 431 : 0;
  }
  bool Done() const { return FParser->is_done(); }
  bool Buffered() const { return FBuffer.size() > 0; }
  net::const_buffer BufferedBytes() const { return FBuffer.data(); }
  void Consume(size_t size) { FBuffer.consume(size); }
  bool HeaderDone() const { return FParser->is_header_done(); }
  http::request<http::string_body> Release() { return FParser->release(); }

  net::mutable_buffer Prepare(size_t size) { return FBuffer.prepare(size); }
  void Commit(size_t size) { FBuffer.commit(size); }

 private:
  int ParseBuffered() {
    while (!FParser->is_done() && FBuffer.size() > 0) {
      bool headerWasDone = FParser->is_header_done();
      auto data = FBuffer.data();
      beast::error_code ec;
      // A view no longer than the header limit: a structure the parser needs whole that is
      // longer than that ends in need_more with a full buffer, which Step refuses.
      size_t used = FParser->put(
          net::const_buffer(data.data(), std::min(data.size(), FLimits.HeaderLimit)), ec);
      FBuffer.consume(used);
      if (ec == http::error::need_more) return 0;
      if (ec) return StatusFor(ec);
      if (!headerWasDone && FParser->is_header_done()) {
        if (int refusal = TransferCodingRefusal()) return refusal;
      }
    }
    return 0;
  }

  static int StatusFor(beast::error_code ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    return 400;
  }

  // Only chunked is implemented, and only as the last coding; anything else would leave the
  // body's end unknown.
  int TransferCodingRefusal() const {
    const auto& header = FParser->get();
    auto field = header.find(http::field::transfer_encoding);
    if (field == header.end()) return 0;
    if (!FParser->chunked()) return 400;
    for (auto coding : http::token_list(field->value()))
      if (!beast::iequals(coding, "chunked")) return 501;
    return 0;
  }

  const THttpLimits& FLimits;
  beast::flat_buffer FBuffer;
  std::optional<http::request_parser<http::string_body>> FParser;
};

using TAnswerHeaders = std::vector<std::pair<String, String>>;
std::shared_ptr<http::response<http::string_body>> ToResponse(THttpResponse answer, bool close,
                                                              bool head,
                                                              const TAnswerHeaders& standard);

// One Host only, and an absolute target must name the same authority: a proxy and this server
// could otherwise take the request for different sites.
bool HostIsAmbiguous(const http::request<http::string_body>& req) {
  if (req.count(http::field::host) > 1) return true;
  std::string_view target(req.target().data(), req.target().size());
  size_t scheme = target.find("://");
  if (target.starts_with('/') || scheme == std::string_view::npos) return false;
  std::string_view authority = target.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  auto host = req.find(http::field::host);
  return host != req.end() &&
         !beast::iequals(host->value(), beast::string_view(authority.data(), authority.size()));
}

using TTlsStream = beast::ssl_stream<beast::tcp_stream>;

// One client's connection, over `Stream`: plain TCP or TLS.
template <class Stream>
class TConnection : public TAnswerable,
                    public TEvictable,
                    public std::enable_shared_from_this<TConnection<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TTlsStream>;

 public:
  // `id` is the one AdmitConnection counted, or 0 for a connection over the caps, which is
  // answered 503 and closed.
  TConnection(Stream stream, String peerAddress, uint64_t id, std::shared_ptr<TServerState> state)
      : FStream(std::move(stream)),
        FPeerAddress(std::move(peerAddress)),
        FId(id),
        FState(std::move(state)),
        FReader(FState->Limits) {}
  ~TConnection() { FState->EndConnection(FId); }

  void Start() {
    net::dispatch(Tcp().get_executor(), [self = this->shared_from_this()] { self->Begin(); });
  }

  void Evict() override {
    net::post(Tcp().get_executor(), [self = this->shared_from_this()] { self->Close(); });
  }

 private:
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(FStream); }

  void Begin() {
    if constexpr (kTls) {
      if (!BecomeIdle()) return Close();
      // The handshake comes before the request's line: it has the headers' deadline too.
      Tcp().expires_after(FState->Limits.HeaderTimeout);
      Tcp().async_read_some(FReader.Prepare(kReadSize),
                            [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                              self->FReader.Commit(n);
                              if (ec || !self->BecomeBusy()) return self->Close();
                              self->OnFirstBytes();
                            });
    } else {
      Read();
    }
  }

  // A TLS connection starts with a handshake record; anything else is someone typing http://
  // for this port, who is told what to use rather than cut off.
  void OnFirstBytes() {
    constexpr unsigned char kHandshakeRecord = 22;
    auto first = static_cast<const unsigned char*>(FReader.BufferedBytes().data());
    if (first[0] != kHandshakeRecord) return AnswerPlainHttp();
    FStream.async_handshake(net::ssl::stream_base::server, FReader.BufferedBytes(),
                            [self = this->shared_from_this()](beast::error_code ec, size_t used) {
                              self->FReader.Consume(used);
                              if (ec) return self->Close();
                              self->Read();
                            });
  }

  void AnswerPlainHttp() {
    TIWLog::Warning("plain HTTP on the TLS port refused with 400");
    auto res = ToResponse(THttpResponse::Text(400,
                                              "This server speaks only HTTPS: use an https:// "
                                              "address to reach it.\n"),
                          true, false, FState->AnswerHeaders);
    http::async_write(Tcp(), *res,
                      [self = this->shared_from_this(), res](beast::error_code ec, size_t) {
                        if (ec) return self->Close();
                        self->Linger();
                      });
  }

  void Read() {
    if (!FId) return RefuseOverloaded();
    FReader.Begin();
    // A short deadline until the headers are in: a slow client holds a connection no longer.
    Tcp().expires_after(FState->Limits.HeaderTimeout);
    FReadingHeader = true;
    if (!FReader.Buffered() && !BecomeIdle()) return Close();
    Parse();
  }

  // An idle connection may be closed for a newcomer until its next request's first byte.
  bool BecomeIdle() {
    FIdle = true;
    return !FId || FState->SetIdle(FId, this->weak_from_this());
  }
  bool BecomeBusy() {
    if (!FIdle) return true;
    FIdle = false;
    return !FId || FState->SetBusy(FId);
  }

  void RefuseOverloaded() {
    THttpResponse busy =
        THttpResponse::Text(503, "The server is busy; please try again in a few seconds.\n");
    busy.SetHeader("Retry-After", IntToStr(kRetryAfterSeconds));
    Write(std::move(busy), true, false, false);
  }

  void Parse() {
    if (int refusal = FReader.Step()) return Refuse(refusal);
    if (FReadingHeader && FReader.HeaderDone()) {
      FReadingHeader = false;
      Tcp().expires_after(FState->Limits.IdleTimeout);
    }
    if (FReader.Done()) return OnRequest();
    FStream.async_read_some(FReader.Prepare(kReadSize),
                            [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                              self->OnReadSome(ec, n);
                            });
  }

  void OnReadSome(beast::error_code ec, size_t n) {
    FReader.Commit(n);
    if (ec || !BecomeBusy()) return Close();
    Parse();
  }

  void Refuse(int status) {
    TIWLog::Warning("request refused with " + IntToStr(status) + " while reading it");
    const char* text = status == 431   ? "Request header fields too large\n"
                       : status == 413 ? "Payload too large\n"
                       : status == 501 ? "Not implemented\n"
                                       : "Bad request\n";
    Write(THttpResponse::Text(status, text), true, false, false);
  }

  void OnRequest() {
    auto req = FReader.Release();
    bool keepAlive = req.keep_alive();
    bool head = req.method() == http::verb::head;
    if (HostIsAmbiguous(req)) return Refuse(400);
    if (!FState->BeginRequest())
      return Write(THttpResponse::Text(503, "Server is stopping\n"), true, head, false);
    FKeepAlive = keepAlive;
    FHead = head;
    THttpServer::TReply reply = AwaitingReply(FState, this->shared_from_this());
    THttpRequest request = ToRequest(std::move(req), FPeerAddress);
    request.Secure = kTls;
    FState->Proxies.Apply(request);
    try {
      FState->Handler(std::move(request), reply);
    } catch (const std::exception& e) {
      TIWLog::Error(String("a request's handler failed: ") + e.what());
      reply(THttpResponse::Text(500, "Internal server error\n"));
    } catch (...) {
      TIWLog::Error("a request's handler failed with an unknown exception");
      reply(THttpResponse::Text(500, "Internal server error\n"));
    }
  }

  void Answer(std::optional<THttpResponse> response) override {
    net::post(Tcp().get_executor(),
              [self = this->shared_from_this(), response = std::move(response)]() mutable {
                if (response)
                  return self->Write(std::move(*response), !self->FKeepAlive, self->FHead, true);
                self->FState->EndRequest();
                self->Close();
              });
  }

  void Write(THttpResponse answer, bool close, bool head, bool counted) {
    close = close || answer.Close || FState->IsStopping();
    std::shared_ptr<http::response<http::string_body>> res;
    try {
      res = ToResponse(std::move(answer), close, head, FState->AnswerHeaders);
    } catch (const std::exception&) {
      close = true;
      res = ToResponse(THttpResponse::Text(500, "Internal server error\n"), close, head,
                       FState->AnswerHeaders);
    }
    Tcp().expires_after(FState->Limits.IdleTimeout);
    http::async_write(
        FStream, *res,
        [self = this->shared_from_this(), res, close, counted](beast::error_code ec, size_t) {
          if (counted) self->FState->EndRequest();
          if (ec) return self->Close();
          if (close) return self->Finish();
          self->Read();
        });
  }

  // Ends the connection after its last answer: over TLS with a close_notify first, so that
  // the client can tell the end from a cut.
  void Finish() {
    if constexpr (kTls) {
      Tcp().expires_after(FState->Limits.HeaderTimeout);
      FStream.async_shutdown(
          [self = this->shared_from_this()](beast::error_code) { self->Close(); });
    } else {
      Linger();
    }
  }

  // Closing with bytes unread sends a reset, which can destroy the answer before the client
  // has read it: stop sending, and read and drop what still comes, for a second at most.
  void Linger() {
    beast::error_code ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Tcp().expires_after(std::chrono::seconds(1));
    Discard();
  }

  void Discard() {
    Tcp().async_read_some(FReader.Prepare(kReadSize),
                          [self = this->shared_from_this()](beast::error_code ec, size_t) {
                            if (ec) return self->Close();
                            self->Discard();
                          });
  }

  void Close() {
    beast::error_code ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Tcp().close();
  }

  static constexpr size_t kReadSize = 16 * 1024;
  static constexpr int kRetryAfterSeconds = 5;
  Stream FStream;
  String FPeerAddress;
  uint64_t FId;
  std::shared_ptr<TServerState> FState;
  TRequestReader FReader;
  bool FReadingHeader = false;
  bool FIdle = false;
  bool FKeepAlive = false;  // of the request awaiting its answer
  bool FHead = false;
};

std::shared_ptr<http::response<http::string_body>> ToResponse(THttpResponse answer, bool close,
                                                              bool head,
                                                              const TAnswerHeaders& standard) {
  auto res = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.Status), 11);
  res->set(http::field::content_type, HeaderSafe(answer.ContentType));
  for (const auto& [name, value] : answer.Headers) res->insert(HeaderSafe(name), HeaderSafe(value));
  for (const auto& [name, value] : standard)
    if (res->find(name) == res->end()) res->insert(name, value);
  res->keep_alive(!close);
  if (head) {
    res->content_length(answer.Body.size());
  } else {
    res->body() = std::move(answer.Body);
    res->prepare_payload();
  }
  return res;
}

// A file the server needs must be readable: say which one and why not.
void RequireReadable(const String& file, const char* what) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f)
    throw Exception(String("Cannot read the TLS ") + what + " file " + file + ": " +
                    std::strerror(errno));
  std::fclose(f);
}

constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

net::ssl::context LoadTls(const String& certificateFile, const String& keyFile) {
  RequireReadable(certificateFile, "certificate");
  RequireReadable(keyFile, "key");
  net::ssl::context tls(net::ssl::context::tls_server);
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
  // On TLS 1.2 only forward-secret key exchange and authenticated encryption; TLS 1.3 has
  // nothing else and keeps OpenSSL's suites.
  if (SSL_CTX_set_cipher_list(tls.native_handle(), kTls12Ciphers) != 1)
    throw Exception("Cannot set the TLS 1.2 cipher suites");
  beast::error_code ec;
  tls.use_certificate_chain_file(certificateFile, ec);
  if (ec)
    throw Exception("Cannot use the TLS certificate file " + certificateFile +
                    " as a PEM certificate chain: " + ec.message());
  tls.use_private_key_file(keyFile, net::ssl::context::pem, ec);
  if (ec && ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == X509_R_KEY_VALUES_MISMATCH)
    throw Exception("The TLS key in " + keyFile + " does not belong to the certificate in " +
                    certificateFile);
  if (ec)
    throw Exception("Cannot use the TLS key file " + keyFile +
                    " as a PEM private key: " + ec.message());
  return tls;
}

// The soft limit up to the hard one: every connection and database file needs a descriptor.
// Returns the limit in force.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

bool OutOfDescriptors(const beast::error_code& ec) {
  return ec == net::error::no_descriptors ||
         (ec.category() == boost::system::system_category() && ec.value() == ENFILE);
}

// A pool thread outlives whatever a task throws; the task's own connection is gone with it.
void RunSurvivingErrors(net::io_context& context) {
  for (;;) {
    try {
      context.run();
      return;
    } catch (const std::exception& e) {
      TIWLog::Error(String("a task of the server's pool failed: ") + e.what());
    } catch (...) {
      TIWLog::Error("a task of the server's pool failed with an unknown exception");
    }
  }
}

}  // namespace

THttpReading ReadHttpRequests(std::string_view bytes, const THttpLimits& limits, size_t pieceSize) {
  THttpReading reading;
  TRequestReader reader(limits);
  reader.Begin();
  for (size_t at = 0;;) {
    if ((reading.Refusal = reader.Step())) return reading;
    if (reader.Done()) {
      auto req = reader.Release();
      bool keepAlive = req.keep_alive();
      reading.Requests.push_back(ToRequest(std::move(req), String()));
      if (!keepAlive) return reading;
      reader.Begin();
      continue;
    }
    if (at == bytes.size()) return reading;
    size_t size = std::min(std::max<size_t>(pieceSize, 1), bytes.size() - at);
    std::memcpy(reader.Prepare(size).data(), bytes.data() + at, size);
    reader.Commit(size);
    at += size;
  }
}

struct THttpServer::TImpl {
  // The acceptor lives on a strand: its handler re-arms it while Stop closes it from another
  // pool thread.
  explicit TImpl(int threads)
      : Context(threads),
        Acceptor(net::make_strand(Context)),
        Backoff(Acceptor.get_executor()),
        Work(Context.get_executor()) {}

  void Accept() {
    Acceptor.async_accept(net::make_strand(Context), [this](beast::error_code ec, tcp::socket s) {
      if (!Acceptor.is_open()) return;
      // Out of descriptors the pending connection stays queued: retrying at once would only
      // spin. Wait for connections or sessions to free some.
      if (OutOfDescriptors(ec)) return AcceptLater();
      if (!ec) Admit(std::move(s));
      Accept();
    });
  }

  void AcceptLater() {
    Backoff.expires_after(std::chrono::milliseconds(100));
    Backoff.async_wait([this](beast::error_code) {
      if (Acceptor.is_open()) Accept();
    });
  }

  void Admit(tcp::socket s) {
    beast::error_code ec;
    auto peer = s.remote_endpoint(ec);
    if (ec) {
      s.close(ec);
      return;
    }
    String address = CanonicalAddress(peer.address().to_string());
    std::shared_ptr<TEvictable> evicted;
    uint64_t id = State->AdmitConnection(address, evicted);
    if (evicted) evicted->Evict();
    // An answer may leave in more than one write (TLS records); Nagle would hold the last one
    // back until the client's delayed acknowledgement, some 40 ms.
    s.set_option(tcp::no_delay(true), ec);
    if (State->Tls)
      std::make_shared<TConnection<TTlsStream>>(TTlsStream(std::move(s), *State->Tls),
                                                std::move(address), id, State)
          ->Start();
    else
      std::make_shared<TConnection<beast::tcp_stream>>(beast::tcp_stream(std::move(s)),
                                                       std::move(address), id, State)
          ->Start();
  }

  net::io_context Context;
  tcp::acceptor Acceptor;
  net::steady_timer Backoff;
  net::executor_work_guard<net::io_context::executor_type> Work;
  std::shared_ptr<TServerState> State = std::make_shared<TServerState>();
  std::vector<std::thread> Threads;
  bool Running = false;
};

THttpServer::THttpServer(THttpLimits limits, THandler handler)
    : FImpl(std::make_unique<TImpl>(limits.Threads)) {
  FImpl->State->Limits = limits;
  FImpl->State->Handler = std::move(handler);
}

THttpServer::~THttpServer() {
  Stop();
}

void THttpServer::UseTls(const String& certificateChainFile, const String& privateKeyFile) {
  FImpl->State->Tls.emplace(LoadTls(certificateChainFile, privateKeyFile));
}

void THttpServer::SetTrustedProxies(const std::vector<String>& addresses) {
  FImpl->State->Proxies = TTrustedProxies(addresses);
}

void THttpServer::SetAnswerHeaders(std::vector<std::pair<String, String>> headers) {
  for (auto& [name, value] : headers) {
    name = HeaderSafe(name);
    value = HeaderSafe(value);
  }
  FImpl->State->AnswerHeaders = std::move(headers);
}

uint16_t THttpServer::Listen(const String& address, uint16_t port) {
  TImpl& s = *FImpl;
  rlim_t descriptors = RaiseDescriptorLimit();
  s.State->MaxConnections =
      static_cast<int>(std::min<rlim_t>(s.State->Limits.MaxConnections, descriptors / 2));
  try {
    tcp::endpoint endpoint(net::ip::make_address(address), port);
    s.Acceptor.open(endpoint.protocol());
    s.Acceptor.set_option(net::socket_base::reuse_address(true));
    s.Acceptor.bind(endpoint);
    s.Acceptor.listen(net::socket_base::max_listen_connections);
  } catch (const std::exception& e) {
    throw Exception("Cannot listen on " + address + ":" + IntToStr(port) + ": " + e.what());
  }
  uint16_t bound = s.Acceptor.local_endpoint().port();
  s.Accept();
  for (int i = 0; i < std::max(1, s.State->Limits.Threads); ++i)
    s.Threads.emplace_back([&s] { RunSurvivingErrors(s.Context); });
  s.Running = true;
  return bound;
}

void THttpServer::WaitForStopSignal() {
  net::io_context signalContext;
  net::signal_set signals(signalContext, SIGINT, SIGTERM);
  signals.async_wait([](beast::error_code, int) {});
  signalContext.run();
}

void THttpServer::Stop() {
  TImpl& s = *FImpl;
  if (!s.Running) return;
  s.Running = false;
  net::post(s.Acceptor.get_executor(), [&s] {
    beast::error_code ignored;
    s.Acceptor.close(ignored);
    s.Backoff.cancel();
  });
  {
    std::unique_lock lock(s.State->Lock);
    s.State->Stopping = true;
    s.State->Idle.wait_for(lock, s.State->Limits.StopTimeout,
                           [&] { return s.State->RequestsUnderWay == 0; });
  }
  s.Work.reset();
  s.Context.stop();
  for (auto& t : s.Threads) t.join();
  s.Threads.clear();
  s.State->DropAwaiting();
}

}  // namespace kav
