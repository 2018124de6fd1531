#include <kav/platform/iw/IWEventRequest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

namespace {
int64_t ParseNumber(const String& text, const char* field) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    throw EIWRefused(400, String("Malformed ") + field);
  }
}

// "tabA:0,tabB:2"; an empty text names none.
std::vector<std::pair<String, int64_t>> ParseTabs(const String& text) {
  std::vector<std::pair<String, int64_t>> tabs;
  if (text.empty()) return tabs;
  size_t from = 0;
  while (true) {
    size_t end = std::min(text.find(',', from), text.size());
    std::string_view entry(text.data() + from, end - from);
    size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon == 0) throw EIWRefused(400, "Malformed IW_Tabs");
    tabs.emplace_back(String(entry.substr(0, colon)),
                      ParseNumber(String(entry.substr(colon + 1)), "IW_Tabs"));
    if (end == text.size()) return tabs;
    from = end + 1;
  }
}

String UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  String out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}
}  // namespace

TIWEventRequest TIWEventRequest::Parse(std::string_view body) {
  std::vector<std::pair<String, String>> pairs;
  try {
    pairs = ParseUrlEncoded(body);
  } catch (const EConvertError&) {
    throw EIWRefused(400, "Malformed request body");
  }
  TIWEventRequest r;
  std::set<String> seen;
  bool hasForm = false, hasSeq = false, hasToken = false, hasSender = false, hasEvent = false;
  for (auto& [name, value] : pairs) {
    if (!seen.insert(name).second) throw EIWRefused(400, "Repeated field " + name);
    if (name == "IW_Form") {
      r.Form = ParseNumber(value, "IW_Form"), hasForm = true;
    } else if (name == "IW_Seq") {
      r.Seq = ParseNumber(value, "IW_Seq"), hasSeq = true;
    } else if (name == "IW_Token") {
      r.Token = std::move(value), hasToken = true;
    } else if (name == "IW_Sender") {
      r.Sender = std::move(value), hasSender = true;
    } else if (name == "IW_Event") {
      r.Event = std::move(value), hasEvent = true;
    } else if (name == "IW_Param") {
      r.Parameter = std::move(value);
    } else if (name == "IW_Tabs") {
      r.Tabs = ParseTabs(value);
    } else if (name.starts_with("IW_")) {
      throw EIWRefused(400, "Unknown field " + name);
    } else {
      r.Values.emplace_back(name, std::move(value));
    }
  }
  if (!hasForm || !hasSeq || !hasToken || !hasSender || !hasEvent)
    throw EIWRefused(400, "Incomplete event");
  return r;
}

String TIWEventRequest::Encode() const {
  String body = "IW_Form=" + IntToStr(Form) + "&IW_Seq=" + IntToStr(Seq) +
                "&IW_Token=" + UrlEncode(Token) + "&IW_Sender=" + UrlEncode(Sender) +
                "&IW_Event=" + UrlEncode(Event);
  if (!Parameter.empty()) body += "&IW_Param=" + UrlEncode(Parameter);
  String tabs;
  for (const auto& [name, page] : Tabs)
    tabs += (tabs.empty() ? "" : ",") + name + ":" + IntToStr(page);
  if (!tabs.empty()) body += "&IW_Tabs=" + UrlEncode(tabs);
  for (const auto& [name, value] : Values) {
    body += '&';
    body += UrlEncode(name);
    body += '=';
    body += UrlEncode(value);
  }
  return body;
}

}  // namespace kav
