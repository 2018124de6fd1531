// TkavPermissionGuard: a page that needs a permission closes as soon as the signed-in user no
// longer holds it, so an open page cannot be used to do what the user may no longer do. It
// checks before every event on the page and before the page is drawn.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWAppForm.h>

namespace kav {

class TkavPermissionGuard : public TComponent {
 public:
  // For `dialog`'s Execute: raises EkavSecurityError unless `permission` is empty or the
  // signed-in user of `manager` holds it, and logs the refusal. An empty permission is logged
  // as a warning the first time, which `warned` remembers.
  static void Require(const TComponent& dialog, TkavSecurityManager* manager,
                      const String& permission, bool& warned);
  // Guards `page`, which owns the guard (nothing when `permission` is empty); `opener`, when
  // given, is the page `page` was opened from and closes with it.
  static void Guard(TIWAppForm* page, TkavSecurityManager* manager, const String& permission,
                    TIWAppForm* opener = nullptr);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TkavPermissionGuard(TIWAppForm* page, TkavSecurityManager* manager, const String& permission,
                      TIWAppForm* opener);
  void Check(TIWAppForm& page);
  bool Held() const;

  TkavSecurityManager* FManager;
  String FPermission;
  TIWAppForm* FOpener;
};

}  // namespace kav
