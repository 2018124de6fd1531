// TIWSessionsForm: "Sessions on this server", the signed-in sessions of this process, newest
// sign-in first, a page at a time; "Sign out" ends the one chosen (never one's own) and the
// trail records it. The server gives what it lists and ends the session through that session's
// own queue: the page touches no other session's objects.
#pragma once

#include <optional>
#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWComboBox.h>
#include <kav/platform/iw/IWGrid.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWServerController.h>

namespace kav {

class TIWSessionsForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWSessionsForm, TIWAppForm)

  static constexpr int kPageSize = 20;
  static constexpr const char* kSignedOutReason = "An administrator signed you out.";

  explicit TIWSessionsForm(TComponent* owner);

  // Where the sign-outs are recorded; the page works without one too.
  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  void SetSecurityManager(TkavSecurityManager* manager);
  void Notification(TComponent* component, TOperation operation) override;

  // Reads the newest page.
  void ShowNewest();

  void btSignOutClick(TObject* sender);
  void btNewerClick(TObject* sender);
  void btOlderClick(TObject* sender);
  void btRefreshClick(TObject* sender);
  void btCloseClick(TObject* sender);

  enum TColumn { colUser, colClient, colSince, colLastRequest };

  TIWLabel* lbTitle;
  TIWComboBox* cbSession;  // the sessions of the page, in its order
  TIWButton* btSignOut;
  TIWButton* btRefresh;
  TIWButton* btNewer;
  TIWButton* btOlder;
  TIWButton* btClose;
  TIWLabel* lbMessage;
  TIWGrid* grSessions;

 private:
  void ShowPage();
  TIWServerController& Server() const;

  TkavSecurityManager* FSecurityManager = nullptr;
  std::vector<TIWSessionSummary> FShown;
  // The session each page shown so far started after (none: the newest); the last is the page.
  std::vector<std::optional<TIWSessionSummary>> FPageStarts{std::nullopt};
  bool FHasOlder = false;
};

void RegisterIWSessionsForm();

}  // namespace kav
