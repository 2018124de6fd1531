// TIWLockoutsForm: the sign-ins held back now, after too many failures (accounts, client
// addresses and browsers' device cookies), each with its delay's start and end, and a release
// that lets one try again at once and is recorded in the audit trail.
#pragma once

#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRadioGroup.h>

namespace kav {

class TIWLockoutsForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWLockoutsForm, TIWAppForm)

  // At most this many are listed, the longest waits first.
  static constexpr size_t kMaxShown = 100;

  explicit TIWLockoutsForm(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  void SetSecurityManager(TkavSecurityManager* manager);
  void Notification(TComponent* component, TOperation operation) override;

  // Reads who is held back now.
  void ShowHolds();

  void btReleaseClick(TObject* sender);
  void btRefreshClick(TObject* sender);
  void btBackClick(TObject* sender);

  TIWLabel* lbTitle;
  TIWLabel* lbHolds;
  TIWRadioGroup* rgHolds;
  TIWButton* btRelease;
  TIWButton* btRefresh;
  TIWButton* btBack;
  TIWLabel* lbMessage;

 private:
  TkavSecurityManager* FSecurityManager = nullptr;
  // The throttle's subjects in the order listed: a release takes the one that was shown.
  std::vector<String> FShown;
};

// "account ann", "address 192.0.2.7", "device cookie of ann".
String HeldBackName(const String& subject);

void RegisterIWLockoutsForm();

}  // namespace kav
