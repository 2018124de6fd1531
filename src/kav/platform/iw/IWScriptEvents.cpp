#include <kav/platform/iw/IWScriptEvents.h>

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

String TIWScriptEvents::Script(std::string_view eventName) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TIWScriptEvent*>(Items(i));
    if (SameText(item->EventName(), eventName)) return item->Script();
  }
  return String();
}

}  // namespace kav
