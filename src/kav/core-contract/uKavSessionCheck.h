// The signed-in user's web session ends at its next request once the account has been removed
// or disabled, whoever did it and from whichever process: the user is signed out, and the
// fresh page says why. The check asks the users table for one row, which is re-read only when
// the table changed since the session last looked.
#pragma once

namespace kav {

class TIWApplication;
class TkavSecurityManager;

// Hooks `manager`'s check into `app`'s session hooks, kept by the manager. The manager signs
// its users in with it when a sign-in happens in a web session. The session names its
// signed-in user to the server, and an end the server was asked for (TIWServerController::
// EndSession) signs the user out too.
void WatchSignedInAccount(TkavSecurityManager* manager, TIWApplication* app);

}  // namespace kav
