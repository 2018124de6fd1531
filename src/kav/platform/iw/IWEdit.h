// TIWEdit: a one-line text input. A password prompt never sends its text to the browser. With
// OnAsyncKeyUp set, each key release posts that event in the background (the page stays
// usable; key-ups waiting to be sent collapse into one), with the edit's value as typed.
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/Event.h>

namespace kav {

class TIWEdit : public TIWControl {
 public:
  KAV_CLASS(TIWEdit, TIWControl)

  using TIWControl::TIWControl;
  ~TIWEdit() override;
  // A password prompt wipes the text it held when it gets another and when it goes.
  const String& Text() const { return FText; }
  void SetText(const String& text);
  bool PasswordPrompt() const { return FPasswordPrompt; }
  void SetPasswordPrompt(bool v) { FPasswordPrompt = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  // The edit's accessible name where no label names it; empty: none.
  const String& Hint() const { return FHint; }
  void SetHint(const String& hint) { FHint = hint; }
  // Grey text shown while the edit is empty; it names nothing for a screen reader.
  const String& Placeholder() const { return FPlaceholder; }
  void SetPlaceholder(const String& text) { FPlaceholder = text; }
  TNotifyEvent& OnAsyncKeyUp() { return FOnAsyncKeyUp; }

  void RenderHTML(TIWRenderContext& context) const override;
  bool HandlesEvent(std::string_view eventName) const override;
  void DoEvent(std::string_view eventName) override;
  bool IsInput() const override { return true; }
  bool IsReadOnly() const override { return FReadOnly || TIWControl::IsReadOnly(); }
  void SetInputValue(const String& value) override { SetText(value); }

 protected:
  // The input element showing `text`; a password prompt shows nothing whatever it is given.
  void RenderInput(TIWRenderContext& context, const String& text) const;

 private:
  String FText;
  bool FPasswordPrompt = false;
  bool FReadOnly = false;
  String FHint;
  String FPlaceholder;
  TNotifyEvent FOnAsyncKeyUp;
};

}  // namespace kav
