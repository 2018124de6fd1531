#include <kav/runtime/uIWPermissionGuard.h>

#include <kav/platform/iw/IWLog.h>

namespace kav {

namespace {
String LostText(const String& permission) {
  return "You no longer hold the permission \"" + permission + "\", so the page was closed.";
}

// "TkavIWSecurityDlg HomeForm.SecurityDlg": the class, and the path of names where there is one.
String DialogName(const TComponent& dialog) {
  String path = dialog.Name();
  for (TComponent* owner = dialog.Owner(); owner && !path.empty() && !owner->Name().empty();
       owner = owner->Owner())
    path = owner->Name() + "." + path;
  return path.empty() ? dialog.ClassName() : dialog.ClassName() + " " + path;
}

String WhoIsSignedIn(TkavSecurityManager* manager) {
  if (!manager || !manager->SignedIn()) return "nobody signed in";
  return "user \"" + manager->SignedInUser() + "\"";
}
}  // namespace

void TkavPermissionGuard::Require(const TComponent& dialog, TkavSecurityManager* manager,
                                  const String& permission, bool& warned) {
  if (permission.empty()) {
    if (!warned)
      TIWLog::Warning(DialogName(dialog) +
                      " has no RequiredPermission: whoever can run its Execute can use the page");
    warned = true;
    return;
  }
  if (manager && manager->HasPermission(permission)) return;
  TIWLog::Warning(DialogName(dialog) + " refused its page to " + WhoIsSignedIn(manager) +
                  ", who does not hold \"" + permission + "\"");
  throw EkavSecurityError("You do not hold the permission \"" + permission + "\".");
}

void TkavPermissionGuard::Guard(TIWAppForm* page, TkavSecurityManager* manager,
                                const String& permission, TIWAppForm* opener) {
  if (!permission.empty()) new TkavPermissionGuard(page, manager, permission, opener);
}

TkavPermissionGuard::TkavPermissionGuard(TIWAppForm* page, TkavSecurityManager* manager,
                                         const String& permission, TIWAppForm* opener)
    : TComponent(page), FManager(manager), FPermission(permission), FOpener(opener) {
  if (manager) manager->FreeNotification(this);
  if (opener) opener->FreeNotification(this);
  page->AddRequestHook(this, [this](TIWAppForm& form) { Check(form); });
}

void TkavPermissionGuard::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FManager) FManager = nullptr;
  if (component == FOpener) FOpener = nullptr;
}

bool TkavPermissionGuard::Held() const {
  return FManager && FManager->HasPermission(FPermission);
}

void TkavPermissionGuard::Check(TIWAppForm& page) {
  if (page.Released() || Held()) return;
  page.Release();
  if (FOpener && !FOpener->Released()) FOpener->Release();
  throw EkavSecurityError(LostText(FPermission));
}

}  // namespace kav
