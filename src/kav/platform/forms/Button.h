// TButton: a push button; clicking it hands its modal result to its form, then runs OnClick.
#pragma once

#include <kav/platform/forms/Controls.h>
#include <kav/platform/forms/Form.h>

namespace kav {

class TButton : public TControl {
 public:
  KAV_CLASS(TButton, TControl)

  explicit TButton(TComponent* owner) : TControl(owner) {}

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }
  // The button that Enter clicks (TForm::ClickDefaultButton).
  bool Default() const { return FDefault; }
  void SetDefault(bool isDefault) { FDefault = isDefault; }

  void Click() override;

 private:
  String FCaption;
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
};

}  // namespace kav
