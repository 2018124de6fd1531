// TIWScriptEvents: browser-side scripts hooked to a control's events. The pages' content policy
// runs no script of theirs, so of a click script only a confirm reaches the browser, as its
// question: return confirm("Sure?"); asks it before the click is posted, and Cancel posts
// nothing. Other scripts are kept and streamed, not run.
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

// The question of a script of the form return confirm("...") (either quote, backslash escapes,
// an optional semicolon); false for any other script.
bool ConfirmQuestion(std::string_view script, String& question);

}  // namespace kav
