#include <kav/core-contract/uKavSessionCheck.h>

#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWApplication.h>

namespace kav {

namespace {
// Why the signed-in user may no longer use the session, or empty.
String AccountGone(TkavSecurityManager& manager) {
  TkavUserBindary* users = manager.UserBindary();
  TDataSet* table = users->DataSet();
  if (!manager.SignedIn() || !table || !table->Active()) return {};
  const String& name = manager.SignedInUser();
  if (IsEnabledValue(table->Lookup(users->UserNameField(), name, users->EnabledField()))) return {};
  if (table->Lookup(users->UserNameField(), name, users->UserNameField()).IsNull())
    return "Your account was removed, so you were signed out.";
  return "Your account was disabled, so you were signed out.";
}
}  // namespace

// The session names its user for the server's list of sessions, from the sign-in on.
void WatchSignedInAccount(TkavSecurityManager* manager, TIWApplication* app) {
  app->SetSignedInUser(manager->SignedInUser());
  app->AddSessionHook(manager, [manager](TIWApplication& session) {
    String reason = session.EndRequested().empty() ? AccountGone(*manager) : session.EndRequested();
    if (reason.empty()) {
      session.SetSignedInUser(manager->SignedIn() ? manager->SignedInUser() : String());
      return TIWSessionVerdict::GoOn();
    }
    manager->SignOut();
    return TIWSessionVerdict::End(reason);
  });
}

}  // namespace kav
