// TIWButton: a push button; a click posts OnClick, after its click script (if any) agreed.
// Enter in an edit of the page presses the Default button, Escape the Cancel one.
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWScriptEvents.h>
#include <kav/platform/rtl/Event.h>

namespace kav {

class TIWButton : public TIWControl {
 public:
  KAV_CLASS(TIWButton, TIWControl)

  using TIWControl::TIWControl;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TColor Color() const { return FColor; }  // clNone: the browser's button colour
  void SetColor(TColor color) { FColor = color; }
  bool Default() const { return FDefault; }
  void SetDefault(bool v) { FDefault = v; }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  TNotifyEvent& OnClick() { return FOnClick; }
  TIWScriptEvents* ScriptEvents() const { return FScriptEvents.get(); }

  void RenderHTML(TIWRenderContext& context) const override;
  bool HandlesEvent(std::string_view eventName) const override;
  void DoEvent(std::string_view eventName) override;

 private:
  String FCaption;
  TColor FColor = clNone;
  bool FDefault = false;
  bool FCancel = false;
  TNotifyEvent FOnClick;
  TOwned<TIWScriptEvents> FScriptEvents{new TIWScriptEvents()};
};

}  // namespace kav
