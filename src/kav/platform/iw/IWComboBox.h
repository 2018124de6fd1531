// TIWComboBox: a drop-down list of choices of which one or none is chosen. It is an input: the
// chosen index (-1: none) is posted with every event and range-checked by the server.
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

class TIWComboBox : public TIWControl {
 public:
  KAV_CLASS(TIWComboBox, TIWControl)

  using TIWControl::TIWControl;
  // The choices' captions, shown as text.
  TStrings* Items() const { return FItems.get(); }
  // -1 .. Items()->Count() - 1, else EListError.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);

  void RenderHTML(TIWRenderContext& context) const override;
  bool IsInput() const override { return true; }
  bool ValidInputValue(const String& value) const override;
  void SetInputValue(const String& value) override;

 private:
  bool InRange(int64_t index) const { return index >= -1 && index < FItems->Count(); }

  TOwned<TStringList> FItems{new TStringList()};
  int FItemIndex = -1;
};

}  // namespace kav
