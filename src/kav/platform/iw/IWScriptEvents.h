// TIWScriptEvents: browser-side scripts hooked to a control's events. A click script runs in the
// browser before the click is posted; when it returns false, nothing is posted.
#pragma once

#include <kav/platform/rtl/Collection.h>

namespace kav {

class TIWScriptEvent : public TCollectionItem {
 public:
  KAV_CLASS(TIWScriptEvent, TCollectionItem)

  using TCollectionItem::TCollectionItem;
  const String& EventName() const { return FEventName; }  // "OnClick"
  void SetEventName(const String& name) { FEventName = name; }
  const String& Script() const { return FScript; }  // "return confirm('Sure?');"
  void SetScript(const String& script) { FScript = script; }
  String GetDisplayName() const override { return FEventName; }
  void Assign(TPersistent* source) override;

 private:
  String FEventName;
  String FScript;
};

class TIWScriptEvents : public TCollection {
 public:
  KAV_CLASS(TIWScriptEvents, TCollection)

  TIWScriptEvents();
  // Sets the script of an event (names compared with A-Z folded), replacing an earlier one.
  void HookEvent(const String& eventName, const String& script);
  // The script of an event, or empty.
  String Script(std::string_view eventName) const;
};

}  // namespace kav
