// TIWEdit: a one-line text input. A password prompt never sends its text to the browser.
#pragma once

#include "IWControl.h"

class TIWEdit : public TIWControl {
  KAV_CLASS(TIWEdit, TIWControl)

  using TIWControl::TIWControl;
  const String& Text() const { return FText; }
  void SetText(const String& text) { FText = text; }
  bool PasswordPrompt() const { return FPasswordPrompt; }
  void SetPasswordPrompt(bool v) { FPasswordPrompt = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }

  void RenderHTML(TIWRenderContext& context) const override;
  bool IsInput() const override { return true; }
  bool IsReadOnly() const override { return FReadOnly || TIWControl::IsReadOnly(); }
  void SetInputValue(const String& value) override { FText = value; }

 protected:
  // The input element showing `text`; a password prompt shows nothing whatever it is given.
  void RenderInput(TIWRenderContext& context, const String& text) const;

 private:
  String FText;
  bool FPasswordPrompt = false;
  bool FReadOnly = false;
};
