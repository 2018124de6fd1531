#include "HttpServer.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// What the listener and its connections share; kept alive by every connection.
struct TServerState {
  THttpLimits Limits;
  THttpServer::THandler Handler;
  std::atomic<int> Connections{0};
  std::mutex Lock;
  std::condition_variable Idle;
  int RequestsUnderWay = 0;
  bool Stopping = false;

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
};

THttpRequest ToRequest(http::request<http::string_body>&& req) {
  THttpRequest r;
  r.Method = String(req.method_string());
  r.Target = String(req.target());
  for (const auto& field : req) r.Headers.emplace_back(field.name_string(), field.value());
  r.Body = std::move(req.body());
  return r;
}

class TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  TConnection(tcp::socket socket, std::shared_ptr<TServerState> state)
      : FStream(std::move(socket)), FState(std::move(state)) {
    ++FState->Connections;
  }
  ~TConnection() { --FState->Connections; }

  void Start() {
    net::dispatch(FStream.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

 private:
  void Read() {
    FParser.emplace();
    FParser->header_limit(static_cast<std::uint32_t>(FState->Limits.HeaderLimit));
    FParser->body_limit(FState->Limits.BodyLimit);
    FStream.expires_after(FState->Limits.IdleTimeout);
    http::async_read(
        FStream, FBuffer, *FParser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof)
      return Close();
    if (ec) {
      int status = ec == http::error::header_limit ? 431
                   : ec == http::error::body_limit ? 413
                                                   : 400;
      return Write(THttpResponse::Text(status, "Bad request\n"), true, false, false);
    }
    auto req = FParser->release();
    bool keepAlive = req.keep_alive();
    bool head = req.method() == http::verb::head;
    if (!FState->BeginRequest())
      return Write(THttpResponse::Text(503, "Server is stopping\n"), true, head, false);
    auto reply = [self = shared_from_this(), keepAlive, head](THttpResponse response) {
      net::post(self->FStream.get_executor(),
                [self, response = std::move(response), keepAlive, head]() mutable {
                  self->Write(std::move(response), !keepAlive, head, true);
                });
    };
    try {
      FState->Handler(ToRequest(std::move(req)), reply);
    } catch (const std::exception&) {
      reply(THttpResponse::Text(500, "Internal server error\n"));
    }
  }

  void Write(THttpResponse answer, bool close, bool head, bool counted) {
    close = close || answer.Close || FState->IsStopping();
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.Status), 11);
    res->set(http::field::content_type, HeaderSafe(answer.ContentType));
    for (const auto& [name, value] : answer.Headers)
      res->insert(HeaderSafe(name), HeaderSafe(value));
    res->keep_alive(!close);
    if (head) {
      res->content_length(answer.Body.size());
    } else {
      res->body() = std::move(answer.Body);
      res->prepare_payload();
    }
    FStream.expires_after(FState->Limits.IdleTimeout);
    http::async_write(
        FStream, *res,
        [self = shared_from_this(), res, close, counted](beast::error_code ec, size_t) {
          if (counted) self->FState->EndRequest();
          if (ec || close) return self->Close();
          self->Read();
        });
  }

  void Close() {
    beast::error_code ignored;
    FStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    FStream.close();
  }

  beast::tcp_stream FStream;
  beast::flat_buffer FBuffer;
  std::optional<http::request_parser<http::string_body>> FParser;
  std::shared_ptr<TServerState> FState;
};

}  // namespace

struct THttpServer::TImpl {
  explicit TImpl(int threads) : Context(threads), Acceptor(Context), Work(Context.get_executor()) {}

  void Accept() {
    Acceptor.async_accept(net::make_strand(Context), [this](beast::error_code ec, tcp::socket s) {
      if (!Acceptor.is_open()) return;
      if (!ec) {
        if (State->Connections.load() >= State->Limits.MaxConnections) {
          beast::error_code ignored;
          s.close(ignored);
        } else {
          std::make_shared<TConnection>(std::move(s), State)->Start();
        }
      }
      Accept();
    });
  }

  net::io_context Context;
  tcp::acceptor Acceptor;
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

uint16_t THttpServer::Listen(const String& address, uint16_t port) {
  TImpl& s = *FImpl;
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
    s.Threads.emplace_back([&s] { s.Context.run(); });
  s.Running = true;
  return bound;
}

void THttpServer::Post(std::function<void()> task) {
  net::post(FImpl->Context, std::move(task));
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
  net::post(s.Context, [&s] {
    beast::error_code ignored;
    s.Acceptor.close(ignored);
  });
  {
    std::unique_lock lock(s.State->Lock);
    s.State->Stopping = true;
    s.State->Idle.wait_for(lock, std::chrono::seconds(10),
                           [&] { return s.State->RequestsUnderWay == 0; });
  }
  s.Work.reset();
  s.Context.stop();
  for (auto& t : s.Threads) t.join();
  s.Threads.clear();
}
