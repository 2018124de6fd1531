#include <kav/core-contract/PasswordHash.h>

#include <crypt.h>

#include <cstdlib>
#include <cstring>

#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

namespace {
bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// libcrypt's scratch space holds what it derived from the phrase; a plain memset before free
// may be left out by the compiler.
void FreeCryptData(void* data, int size) {
  if (!data) return;
  SecureWipe(data, static_cast<size_t>(size));
  std::free(data);
}

// A NUL inside the phrase would silently shorten it for libcrypt.
bool HasNul(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}
}  // namespace

static_assert(kMaxPasswordBytes == CRYPT_MAX_PASSPHRASE_SIZE - 1);
const char* const kPasswordTooLongText = "The password is longer than 511 bytes.";

bool IsPasswordHash(std::string_view stored) {
  return stored.starts_with("$y$");
}

String HashPassword(std::string_view password, unsigned long cost) {
  if (HasNul(password)) throw EPasswordHash("A password cannot contain a NUL character");
  if (PasswordTooLong(password)) throw EPasswordHash(kPasswordTooLongText);
  char* setting = crypt_gensalt_ra("$y$", cost, nullptr, 0);
  if (!setting) throw EPasswordHash("Could not make a password salt");
  void* data = nullptr;
  int size = 0;
  String phrase(password);
  char* hash = crypt_ra(phrase.c_str(), setting, &data, &size);
  SecureWipe(phrase);
  std::free(setting);
  String result = (hash && hash[0] != '*') ? String(hash) : String();
  FreeCryptData(data, size);
  if (result.empty()) throw EPasswordHash("Could not hash the password");
  return result;
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  if (!IsPasswordHash(stored) || HasNul(password) || HasNul(stored)) return false;
  void* data = nullptr;
  int size = 0;
  String phrase(password), setting(stored);
  char* hash = crypt_ra(phrase.c_str(), setting.c_str(), &data, &size);
  SecureWipe(phrase);
  bool match = hash && hash[0] != '*' && ConstantTimeEqual(hash, stored);
  FreeCryptData(data, size);
  return match;
}

}  // namespace kav
