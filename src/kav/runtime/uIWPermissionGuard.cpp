#include <kav/runtime/uIWPermissionGuard.h>

namespace kav {

namespace {
String LostText(const String& permission) {
  return "You no longer hold the permission \"" + permission + "\", so the page was closed.";
}
}  // namespace

void TkavPermissionGuard::Require(TkavSecurityManager* manager, const String& permission) {
  if (permission.empty() || (manager && manager->HasPermission(permission))) return;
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
