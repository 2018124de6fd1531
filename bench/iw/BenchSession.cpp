#include "BenchSession.h"

#include <future>

namespace kav {

namespace {
String Between(const String& text, const String& open, char close) {
  size_t from = text.find(open);
  if (from == String::npos) return String();
  from += open.size();
  return text.substr(from, text.find(close, from) - from);
}
}  // namespace

int64_t TBenchSession::SeqOf(const String& answer) {
  String seq = Between(answer, "\"seq\":", ',');
  if (seq.empty()) seq = Between(answer, "data-iw-seq=\\\"", '\\');
  if (seq.empty()) seq = Between(answer, "data-iw-seq=\"", '"');
  return seq.empty() ? -1 : StrToInt(seq);
}

TIWEventRequest TBenchSession::EventOf(const String& page) {
  TIWEventRequest event;
  event.Form = StrToInt(Between(page, "data-iw-form=\"", '"'));
  event.Token = Between(page, "data-iw-token=\"", '"');
  event.Seq = SeqOf(page);
  return event;
}

THttpResponse TBenchSession::Send(THttpRequest request) {
  request.Target = "/";
  // The server answers only to its own address.
  request.Headers.emplace_back("Host", FController.BoundAddress());
  if (!FSessionId.empty())
    request.Headers.emplace_back("Cookie",
                                 String(TIWServerController::kSessionCookie) + "=" + FSessionId);
  std::promise<THttpResponse> answer;
  FController.Serve(std::move(request), [&answer](THttpResponse r) { answer.set_value(r); });
  THttpResponse response = answer.get_future().get();
  for (const auto& [name, value] : response.Headers)
    if (SameText(name, "Set-Cookie"))
      FSessionId = Between(value, String(TIWServerController::kSessionCookie) + "=", ';');
  return response;
}

THttpResponse TBenchSession::Load() {
  THttpRequest request;
  request.Method = "GET";
  THttpResponse response = Send(std::move(request));
  FPage = EventOf(response.Body);
  return response;
}

THttpResponse TBenchSession::Post(const String& sender, const String& eventName,
                                  const String& parameter,
                                  const std::vector<std::pair<String, String>>& values) {
  TIWEventRequest event = FPage;
  event.Sender = sender;
  event.Event = eventName;
  event.Parameter = parameter;
  event.Values = values;
  THttpRequest request;
  request.Method = "POST";
  request.Headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.Body = event.Encode();
  THttpResponse response = Send(std::move(request));
  if (response.Status == 200) FPage.Seq = SeqOf(response.Body);
  return response;
}

}  // namespace kav
