#include <kav/core-contract/uKavDeviceCookie.h>

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/SecureRandom.h>

namespace kav {

namespace {
constexpr size_t kDeviceIdBytes = 16;
constexpr size_t kSecretBytes = 32;

String Hex(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  String out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The account goes last, after a separator neither the time nor the id can hold, so no two
// (time, id, account) read the same.
String Signature(const String& secret, const String& issued, const String& id,
                 const String& account) {
  String signed_ = issued + "." + id + "." + account;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(signed_.data()), signed_.size(), mac, &size))
    throw Exception("A device cookie could not be signed");
  return Hex(mac, size);
}

bool IsDecimal(const String& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

String NewDeviceSecret() {
  return RandomHex(kSecretBytes);
}

String TkavDeviceCookies::Issue(const String& account, int64_t now) {
  String issued = IntToStr(now);
  String id = RandomHex(kDeviceIdBytes);
  return issued + "." + id + "." + Signature(FSecrets->Secret(), issued, id, account);
}

String TkavDeviceCookies::DeviceOf(const String& cookie, const String& account, int64_t now) {
  size_t first = cookie.find('.');
  size_t second = first == String::npos ? String::npos : cookie.find('.', first + 1);
  if (second == String::npos) return {};
  String issued = cookie.substr(0, first);
  String id = cookie.substr(first + 1, second - first - 1);
  if (!IsDecimal(issued) || id.size() != 2 * kDeviceIdBytes) return {};
  int64_t age = now - StrToInt(issued);
  if (age < 0 || age > kLifetime) return {};
  String expected = Signature(FSecrets->Secret(), issued, id, account);
  if (!ConstantTimeEquals(cookie.substr(second + 1), expected)) return {};
  return id + ":" + account;
}

namespace {
void GiveIssuedCookie(const TkavSecurityManager& manager, TIWApplication& app) {
  if (!manager.IssuedDeviceCookie().empty())
    app.SetCookie(TkavDeviceCookies::kCookieName, manager.IssuedDeviceCookie(),
                  TkavDeviceCookies::kLifetime);
}
}  // namespace

bool SignInFromBrowser(TkavSecurityManager& manager, const String& userName, const String& password,
                       TIWApplication& app) {
  manager.SetDeviceCookie(app.RequestCookie(TkavDeviceCookies::kCookieName));
  manager.SetClientAddress(app.ClientAddress());  // the audit trail's entries carry it
  if (!manager.SignIn(userName, password, app.ClientAddress())) return false;
  GiveIssuedCookie(manager, app);
  return true;
}

bool CompleteSignInFromBrowser(TkavSecurityManager& manager, const String& code,
                               TIWApplication& app) {
  if (!manager.CompleteSignIn(code)) return false;
  GiveIssuedCookie(manager, app);
  return true;
}

}  // namespace kav
