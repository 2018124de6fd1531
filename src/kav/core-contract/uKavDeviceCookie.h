// Device cookies: a browser that signed in to an account keeps a cookie for that account, signed
// with a secret of the security database. A sign-in carrying a valid one is throttled on that
// device's own count (uKavSignInThrottle.h), so that guessing at the account from elsewhere
// cannot keep its owner out.
#pragma once

#include <cstdint>
#include <memory>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TIWApplication;
class TkavSecurityManager;

// Where the signing secret lives: a table of the security database, so that every server on it
// accepts the others' cookies.
class TkavDeviceSecretStore {
 public:
  virtual ~TkavDeviceSecretStore() = default;
  // The current secret, made on first use.
  virtual String Secret() = 0;
  // Replaces the secret: every cookie signed with the old one is refused from then on.
  virtual void Renew() = 0;
};

// A new secret: 256 random bits from the operating system, as hex.
String NewDeviceSecret();

class TkavDeviceCookies {
 public:
  static constexpr const char* kCookieName = "IW_Device";
  // A cookie is accepted this long after it was issued; each sign-in issues a new one.
  static constexpr int64_t kLifetime = 90 * 24 * 60 * 60;

  explicit TkavDeviceCookies(std::shared_ptr<TkavDeviceSecretStore> secrets)
      : FSecrets(std::move(secrets)) {}

  // A cookie for `account`, issued at `now` (seconds since the epoch): the time, a random
  // device id and a signature over both and the account, which the cookie does not show.
  String Issue(const String& account, int64_t now);
  // The device `cookie` stands for ("ID:ACCOUNT"), when it was signed with the current secret
  // for `account` and is not older than kLifetime; empty otherwise.
  String DeviceOf(const String& cookie, const String& account, int64_t now);
  void RenewSecret() { FSecrets->Renew(); }

 private:
  std::shared_ptr<TkavDeviceSecretStore> FSecrets;
};

// SignIn with what the browser of `app`'s request brings: its address, and its device cookie;
// a successful sign-in gives the browser a new device cookie with the answer.
bool SignInFromBrowser(TkavSecurityManager& manager, const String& userName, const String& password,
                       TIWApplication& app);
// CompleteSignIn likewise: the device cookie comes once the second step is done too.
bool CompleteSignInFromBrowser(TkavSecurityManager& manager, const String& code,
                               TIWApplication& app);

}  // namespace kav
