// TIWAuditForm: the audit trail, a page of entries at a time, newest first, filtered by who
// acted, by the user, group or permission an entry is about, by action (chosen from the trail's
// own) and by a span of days. Each page is one indexed query of the trail's store; the page keeps
// only the entries it shows.
#pragma once

#include <vector>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWComboBox.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWGrid.h>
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

  // The grid's columns, in order.
  enum TColumn { colTime, colUser, colClient, colAction, colAbout, colDetails };

  TIWLabel* lbTitle;
  TIWEdit* edUser;           // who acted
  TIWComboBox* cbAboutKind;  // a user, a group or a permission (in TkavAuditSubjectKind's order)
  TIWEdit* edAbout;
  TIWComboBox* cbAction;  // the trail's actions in a person's words, by those words
  TIWEdit* edFrom;        // YYYY-MM-DD, UTC, inclusive
  TIWEdit* edTo;
  TIWButton* btApply;
  TIWButton* btNewer;
  TIWButton* btOlder;
  TIWButton* btClose;
  TIWLabel* lbMessage;
  TIWGrid* grEntries;  // kPageSize rows

 private:
  TkavAuditFilter Filter();
  void ShowPage();
  // Offers the trail's actions as they are now, keeping the one chosen.
  void ListActions(TkavAuditTrail& trail);

  TkavSecurityManager* FSecurityManager = nullptr;
  TkavAuditFilter FFilter;
  std::vector<String> FActions;  // as stored, in the order cbAction lists them
  // The key each page shown so far started below (0: the newest); the last is the current page.
  std::vector<int64_t> FPageStarts{0};
  bool FHasOlder = false;
  int64_t FOldestShown = 0;
};

// An entry's cells, in the grid's column order: time (UTC), user, client address, action in a
// person's words, object, details.
std::vector<String> AuditCells(const TkavAuditEntry& entry);

void RegisterIWAuditForm();

}  // namespace kav
