// TForm: a desktop form, shown modally through the modal host that the program supplies.
#pragma once

#include <functional>

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Graphics.h>

namespace kav {

// Modal results; buttons carry one and hand it to their form when clicked.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

enum TPosition { poDesigned, poScreenCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

class TForm;

// Drives a form shown modally (a person at a terminal, a test script) until the form has a
// modal result, then returns. Returning without one counts as closing the form: mrCancel.
using TModalHost = std::function<void(TForm& form)>;

// Replaces the modal host and returns the previous one.
TModalHost SetModalHost(TModalHost host);

class TForm : public TComponent {
 public:
  KAV_CLASS(TForm, TComponent)

  // A form is created without owner and freed by its creator.
  explicit TForm(TComponent* owner);

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  int Left() const { return FLeft; }
  void SetLeft(int left) { FLeft = left; }
  int Top() const { return FTop; }
  void SetTop(int top) { FTop = top; }
  int ClientWidth() const { return FClientWidth; }
  void SetClientWidth(int width) { FClientWidth = width; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientHeight(int height) { FClientHeight = height; }
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style) { FBorderStyle = style; }

  // Fires from Loaded, once streaming has built the form; not in design state.
  TNotifyEvent& OnCreate() { return FOnCreate; }
  void Loaded() override;

  // Hands the form to the modal host and returns its modal result (mrCancel when the host ended
  // without one). Raises EInvalidOperation when there is no host or the form is already showing.
  TModalResult ShowModal();
  bool Showing() const { return FShowing; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }
  // Ends a modal showing with mrCancel.
  void Close();
  // What Enter does: clicks the visible, enabled default button. False when there is none.
  bool ClickDefaultButton();

 private:
  String FCaption;
  int FLeft = 0;
  int FTop = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TColor FColor = clBtnFace;
  TPosition FPosition = poDesigned;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TNotifyEvent FOnCreate;
  bool FShowing = false;
  TModalResult FModalResult = mrNone;
};

}  // namespace kav
