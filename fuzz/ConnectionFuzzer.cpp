// Any bytes a client sends, arriving in pieces of any size, are read as a connection reads them
// and every request is served by the server controller as a browser's would be, in a session
// that a page load opened first. Every request gets exactly one answer, none of them a 500
// (nothing escapes a session's dispatch), and nothing else escapes either.
//
// The first byte gives the size of the pieces. So that posted events can get past the checks,
// "$SID", "$TOKEN", "$FORM" and "$SEQ" in a request stand for the session's current values.
#include <cstdint>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/platform/iw/IWServerController.h>
#include "FuzzCheck.h"
#include "FuzzForms.h"

namespace kav {
namespace {
THttpLimits SmallLimits() {
  THttpLimits limits;
  limits.HeaderLimit = 2048;
  limits.BodyLimit = 8192;
  return limits;
}

void ReplaceAll(String& text, std::string_view from, const String& to) {
  for (size_t at = text.find(from); at != String::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Takes every line and writes none; the secrets of the sessions seen so far never show.
class TSecretWatchingSink : public TIWLogSink {
 public:
  void Write(TIWLogLevel level, std::string_view line) override {
    if (level == llInfo) return;
    for (const String& secret : Secrets)
      FuzzCheck(line.find(secret) == std::string_view::npos, "the log holds no session secret");
  }
  std::vector<String> Secrets;
};

TSecretWatchingSink& WatchingSink() {
  static auto sink = [] {
    auto s = std::make_shared<TSecretWatchingSink>();
    TIWLog::SetSink(s);
    TIWLog::SetLevel(llInfo);
    return s;
  }();
  return *sink;
}

class TFuzzedClient {
 public:
  TFuzzedClient() {
    WatchingSink().Secrets.clear();
    FController.SetMaxSessions(4);
    FController.SetMaxQueuedRequests(4);
    THttpRequest load;
    load.Method = "GET";
    load.Target = "/";
    Serve(std::move(load));
  }

  // Sends the request with the session's current values put in.
  void Serve(THttpRequest request) {
    Substitute(request.Target);
    for (auto& [name, value] : request.Headers) Substitute(value);
    Substitute(request.Body);
    int answers = 0;
    THttpResponse answer;
    FController.Serve(std::move(request), [&](THttpResponse response) {
      ++answers;
      answer = std::move(response);
    });
    FuzzCheck(answers == 1, "every request is answered once");
    FuzzCheck(answer.Status != 500, "nothing escapes a session's dispatch");
    for (const auto& [name, value] : answer.Headers)
      if (name == "Set-Cookie") NoteCookie(value);
    if (auto app = FController.FindSession(FSessionId)) {
      WatchingSink().Secrets.push_back(app->SessionId());
      WatchingSink().Secrets.push_back(app->AntiForgeryToken());
    }
  }

 private:
  void Substitute(String& text) const {
    if (text.find('$') == String::npos) return;
    auto app = FController.FindSession(FSessionId);
    ReplaceAll(text, "$SID", FSessionId);
    if (!app) return;
    ReplaceAll(text, "$TOKEN", app->AntiForgeryToken());
    ReplaceAll(text, "$FORM", IntToStr(app->LastRendering().FormSerial));
    ReplaceAll(text, "$SEQ", IntToStr(app->LastRendering().Seq));
  }

  void NoteCookie(const String& cookie) {
    String prefix = String(TIWServerController::kSessionCookie) + "=";
    if (!cookie.starts_with(prefix)) return;
    FSessionId = cookie.substr(prefix.size(), cookie.find(';') - prefix.size());
  }

  TIWServerController FController;  // not started: requests run in this thread
  String FSessionId;
};
}  // namespace
}  // namespace kav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kav;
  if (size == 0) return 0;
  UseFuzzForms();
  size_t pieceSize = data[0] < 128 ? data[0] + 1 : (data[0] - 127) * 256;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  THttpReading reading = ReadHttpRequests(bytes, SmallLimits(), pieceSize);
  FuzzCheck(reading.Refusal == 0 || reading.Refusal == 400 || reading.Refusal == 413 ||
                reading.Refusal == 431 || reading.Refusal == 501,
            "a connection is refused with 400, 413, 431 or 501");
  TFuzzedClient client;
  for (THttpRequest& request : reading.Requests) client.Serve(std::move(request));
  return 0;
}
