// TIWRadioGroup: a vertical list of choices of which at most one is marked. It is an input: the
// marked index (-1: none) is posted with every event, and a click on a choice posts OnClick.
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

class TIWRadioGroup : public TIWControl {
 public:
  KAV_CLASS(TIWRadioGroup, TIWControl)

  using TIWControl::TIWControl;
  // The choices' captions, rendered as HTML and taken as given.
  TStrings* Items() const { return FItems.get(); }
  // -1 .. Items()->Count() - 1, else EListError.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);
  // Fired by a click, after ItemIndex took the clicked choice.
  TNotifyEvent& OnClick() { return FOnClick; }

  void RenderHTML(TIWRenderContext& context) const override;
  bool HandlesEvent(std::string_view eventName) const override { return eventName == "OnClick"; }
  void DoEvent(std::string_view eventName) override;
  bool IsInput() const override { return true; }
  bool ValidInputValue(const String& value) const override;
  void SetInputValue(const String& value) override;

 private:
  bool InRange(int64_t index) const { return index >= -1 && index < FItems->Count(); }

  TOwned<TStringList> FItems{new TStringList()};
  int FItemIndex = -1;
  TNotifyEvent FOnClick;
};

}  // namespace kav
