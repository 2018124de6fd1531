#include <kav/platform/iw/IWScriptEvents.h>

#include <cctype>

namespace kav {

void TIWScriptEvent::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TIWScriptEvent*>(source);
  if (!other) return TCollectionItem::Assign(source);
  FEventName = other->FEventName;
  FScript = other->FScript;
}

TIWScriptEvents::TIWScriptEvents()
    : TCollection(TIWScriptEvent::StaticClass(), FactoryOf<TIWScriptEvent>()) {}

void TIWScriptEvents::HookEvent(const String& eventName, const String& script) {
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TIWScriptEvent*>(Items(i));
    if (SameText(item->EventName(), eventName)) return item->SetScript(script);
  }
  auto* item = static_cast<TIWScriptEvent*>(Add());
  item->SetEventName(eventName);
  item->SetScript(script);
}

namespace {
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool SkipPrefix(std::string_view& text, std::string_view prefix) {
  text = Trimmed(text);
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// A quoted string literal at the start of `text`, consumed.
bool ReadQuoted(std::string_view& text, String& value) {
  text = Trimmed(text);
  if (text.empty() || (text[0] != '"' && text[0] != '\'')) return false;
  const char quote = text[0];
  value.clear();
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == quote) {
      text.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      if (++i == text.size()) return false;
      c = text[i] == 'n' ? '\n' : text[i] == 't' ? '\t' : text[i];
    }
    value += c;
  }
  return false;
}
}  // namespace

bool ConfirmQuestion(std::string_view script, String& question) {
  String text;
  if (!SkipPrefix(script, "return") || !SkipPrefix(script, "confirm") || !SkipPrefix(script, "(") ||
      !ReadQuoted(script, text) || !SkipPrefix(script, ")"))
    return false;
  SkipPrefix(script, ";");
  if (!Trimmed(script).empty()) return false;
  question = std::move(text);
  return true;
}

String TIWScriptEvents::Script(std::string_view eventName) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TIWScriptEvent*>(Items(i));
    if (SameText(item->EventName(), eventName)) return item->Script();
  }
  return String();
}

}  // namespace kav
