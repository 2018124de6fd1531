// TIWAuditForm: the audit trail, a page of entries at a time, newest first, filtered by user,
// action and a span of days. Each page is one indexed query of the trail's store; the page keeps
// only the entries it shows.
#pragma once

#include <vector>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

class TIWAuditForm : public TIWAppForm {
 public:
  KAV_CLASS(TIWAuditForm, TIWAppForm)

  static constexpr int kPageSize = 20;

  explicit TIWAuditForm(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  void SetSecurityManager(TkavSecurityManager* manager);
  void Notification(TComponent* component, TOperation operation) override;

  // Reads the newest page under the current filters.
  void ShowNewest();

  void btApplyClick(TObject* sender);
  void btNewerClick(TObject* sender);
  void btOlderClick(TObject* sender);
  void btCloseClick(TObject* sender);

  TIWLabel* lbTitle;
  TIWEdit* edUser;
  TIWEdit* edAction;
  TIWEdit* edFrom;  // YYYY-MM-DD, UTC, inclusive
  TIWEdit* edTo;
  TIWButton* btApply;
  TIWButton* btNewer;
  TIWButton* btOlder;
  TIWButton* btClose;
  TIWLabel* lbMessage;
  std::vector<TIWLabel*> lbEntries;  // kPageSize lines

 private:
  TkavAuditFilter Filter();
  void ShowPage();

  TkavSecurityManager* FSecurityManager = nullptr;
  TkavAuditFilter FFilter;
  // The key each page shown so far started below (0: the newest); the last is the current page.
  std::vector<int64_t> FPageStarts{0};
  bool FHasOlder = false;
  int64_t FOldestShown = 0;
};

// One line of the page: time (UTC), user, client address, action, object, details.
String AuditLine(const TkavAuditEntry& entry);

void RegisterIWAuditForm();

}  // namespace kav
