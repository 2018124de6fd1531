// TkavIWTwoFactorDlg: the non-visual component that offers the signed-in user the page to turn
// a second sign-in step (codes of an authenticator app) on or off. It stays off the design
// palette. When the security manager requires a second step of the user (RequireTwoFactorFor),
// Execute holds the session on the page until one is set up.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TIWTwoFactorForm;

class TkavIWTwoFactorDlg : public TComponent {
 public:
  KAV_CLASS(TkavIWTwoFactorDlg, TComponent)

  explicit TkavIWTwoFactorDlg(TComponent* owner);

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  // Also asks for the manager's removal notice (the manager may live on another component).
  void SetSecurityManager(TkavSecurityManager* value);
  const String& TitleCaption() const { return FTitleCaption; }
  void SetTitleCaption(const String& v) { FTitleCaption = v; }
  // The application's name as the authenticator app lists it beside the user's name.
  const String& Issuer() const { return FIssuer; }
  void SetIssuer(const String& v) { FIssuer = v; }

  // Shows a new page and returns false at once. Raises EkavSecurityError without a security
  // manager ("You must specify a Security Controller") or with nobody signed in.
  virtual bool Execute();
  // The page of the latest Execute while it lives; not owned.
  TIWTwoFactorForm* TwoFactorForm() const { return FTwoFactorForm; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  void HoldSession();

  TkavSecurityManager* FSecurityManager = nullptr;
  TIWTwoFactorForm* FTwoFactorForm = nullptr;
  String FTitleCaption = "Two-step sign-in";
  String FIssuer = "kav security";
};

void RegisterIWTwoFactorDlg();

}  // namespace kav
