// TkavIWAuditDlg: the non-visual component that opens the audit trail's page for a security
// manager that keeps one. It stays off the design palette.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TIWAuditForm;

class TkavIWAuditDlg : public TComponent {
 public:
  KAV_CLASS(TkavIWAuditDlg, TComponent)

  explicit TkavIWAuditDlg(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Also asks for the manager's removal notice (the manager may live on another component).
  void SetSecurityManager(TkavSecurityManager* value);
  const String& TitleCaption() const { return FTitleCaption; }
  void SetTitleCaption(const String& v) { FTitleCaption = v; }
  // When set, the page opens only for holders of this permission and closes as soon as the
  // signed-in user no longer holds it.
  const String& RequiredPermission() const { return FRequiredPermission; }
  void SetRequiredPermission(const String& v) { FRequiredPermission = v; }

  // Shows the newest entries on a new page and returns false at once. Raises
  // EkavSecurityError without a security manager, without a trail, or when the permission is
  // not held.
  virtual bool Execute();
  // The page of the latest Execute while it lives; not owned.
  TIWAuditForm* AuditForm() const { return FAuditForm; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TkavSecurityManager* FSecurityManager = nullptr;
  TIWAuditForm* FAuditForm = nullptr;
  String FTitleCaption = "Audit trail";
  String FRequiredPermission;
  bool FWarnedNoPermission = false;  // the log said once that there is none
};

void RegisterIWAuditDlg();

}  // namespace kav
