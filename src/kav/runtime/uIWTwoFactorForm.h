// TIWTwoFactorForm: the page on which the signed-in user turns the second sign-in step on or
// off. Turning it on shows a new secret as a QR code and as text, and stores it only once a
// code made from it is typed; the recovery codes are then shown this once. Turning it off asks
// for a current code. The secret lives only in this page until it is confirmed.
#pragma once

#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/runtime/uIWQrCode.h>

namespace kav {

class TIWTwoFactorForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWTwoFactorForm, TIWAppForm)

  explicit TIWTwoFactorForm(TComponent* owner);
  ~TIWTwoFactorForm() override;

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  void SetSecurityManager(TkavSecurityManager* manager);
  void Notification(TComponent* component, TOperation operation) override;

  // Shows the page for the manager's signed-in user: a new secret when the user has no second
  // step, the way to turn it off otherwise. `issuer` names the application in the app's list.
  void Start(const String& issuer);
  // While the session is held here (a second step is required), the page cannot be closed.
  void SetRequired(bool required);

  void btConfirmClick(TObject* sender);
  void btTurnOffClick(TObject* sender);
  void btCloseClick(TObject* sender);

  TIWLabel* lbTitle;
  TIWLabel* lbStatus;
  TIWQrCode* imgQrCode;
  TIWLabel* lbSecret;
  TIWLabel* lbCode;
  TIWEdit* edCode;
  TIWButton* btConfirm;
  TIWButton* btTurnOff;
  TIWLabel* lbMessage;
  std::vector<TIWLabel*> lbRecoveryCodes;
  TIWButton* btClose;

 private:
  void ShowNewSecret(const String& issuer);
  void ShowEnrolled();
  void ShowRecoveryCodes(std::vector<String>& codes);
  // The typed code, taken out of the box so that it is not sent back.
  String TakeCode();
  // The throttle's refusal as the page's message; false when the check was refused so.
  bool Throttled(const std::function<void()>& check);

  TkavSecurityManager* FSecurityManager = nullptr;
  String FSecret;  // Base32, until confirmed
  bool FRequired = false;
};

void RegisterIWTwoFactorForm();

}  // namespace kav
