#include "HttpPageSession.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWServerController.h>
#include "BenchSession.h"

namespace kav {

String THttpPageSession::Exchange(const String& method, const String& body) {
  String head;
  auto start = std::chrono::steady_clock::now();
  String answer = FHttp.Exchange(method, body, FCookie, head);
  FLastExchangeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!head.starts_with("HTTP/1.1 200"))
    throw Exception("answer " + head.substr(0, head.find('\r')) + ": " + answer.substr(0, 200));
  const String cookie = String("Set-Cookie: ") + TIWServerController::kSessionCookie + "=";
  size_t at = head.find(cookie);
  if (at != String::npos) FCookie = head.substr(at + 12, head.find(';', at) - at - 12);
  return answer;
}

// A whole page as HTML, or JSON with either the whole page of another form or a patch.
void THttpPageSession::TakeAnswer(const String& body) {
  if (!body.starts_with("{")) {
    FShown = {body};
    FPage = TBenchSession::EventOf(body);
    return;
  }
  nlohmann::json answer = nlohmann::json::parse(body);
  if (answer.contains("error") && !answer["error"].get<String>().empty())
    throw Exception("the page shows an error: " + answer["error"].get<String>());
  if (answer.contains("page")) {
    FShown = {answer["page"].get<String>()};
    // The page of a session that ended (a sign-out) has no form to post to.
    bool ended = FShown.front().find("data-iw-form=") == String::npos;
    FPage = ended ? TIWEventRequest() : TBenchSession::EventOf(FShown.front());
    FShownTabs.clear();  // another form
    return;
  }
  FPage.Seq = answer["seq"].get<int64_t>();
  String markup;
  for (const auto& op : answer.value("patch", nlohmann::json::array()))
    for (const char* key : {"replace", "update", "insert", "item"})
      if (op.contains(key)) markup += op[key].get<String>();
  if (!markup.empty()) FShown.push_back(std::move(markup));
}

String THttpPageSession::Load() {
  String body = Exchange("GET", {});
  TakeAnswer(body);
  return body;
}

String THttpPageSession::Post(const String& sender, const String& eventName,
                              const String& parameter,
                              const std::vector<std::pair<String, String>>& values) {
  TIWEventRequest event = FPage;
  event.Sender = sender;
  event.Event = eventName;
  event.Parameter = parameter;
  event.Values = values;
  event.Tabs = FShownTabs;
  String body = Exchange("POST", event.Encode());
  TakeAnswer(body);
  return body;
}

void THttpPageSession::ShowTab(const String& tabControl, int64_t index) {
  std::erase_if(FShownTabs, [&](const auto& shown) { return shown.first == tabControl; });
  FShownTabs.emplace_back(tabControl, index);
  Post(tabControl, "OnShowPage");
}

namespace {
// An item is written <li id="TREE-N" ...><a ...>caption</a>; a highlighted caption holds a span.
int64_t ItemIdIn(const String& html, const String& tree, const String& caption) {
  const String item = "<li id=\"" + tree + "-";
  for (size_t at = html.find(item); at != String::npos; at = html.find(item, at + 1)) {
    size_t idFrom = at + item.size();
    size_t link = html.find("<a", idFrom);
    size_t text = link == String::npos ? link : html.find('>', link);
    size_t end = text == String::npos ? text : html.find("</a>", text);
    if (end == String::npos) break;
    String shown;
    bool inTag = false;
    for (size_t i = text + 1; i < end; ++i) {
      char c = html[i];
      if (c == '<') inTag = true;
      if (!inTag) shown += c;
      if (c == '>') inTag = false;
    }
    if (shown == caption) return StrToInt(html.substr(idFrom, html.find('"', idFrom) - idFrom));
  }
  return -1;
}
}  // namespace

int64_t THttpPageSession::ItemId(const String& tree, const String& caption) const {
  for (auto html = FShown.rbegin(); html != FShown.rend(); ++html)
    if (int64_t id = ItemIdIn(*html, tree, caption); id >= 0) return id;
  throw Exception("no item " + caption + " in " + tree + " as the page shows it");
}

}  // namespace kav
