#include <kav/core-contract/uKavSecondStep.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/core-contract/uKavTotp.h>
#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

namespace {
const char* const kRecoveryUserName = "UserName";
const char* const kRecoveryCodeHash = kavRecoveryCodeHashColumn;

String SecretOf(TkavUserBindary* users, const String& userName) {
  TDataSet* table = users->RequireDataSet();
  if (!table->FindField(users->TotpSecretField())) return {};
  return table->Lookup(users->UserNameField(), userName, users->TotpSecretField()).AsString();
}

int64_t LastStepOf(TkavUserBindary* users, const String& userName) {
  Variant last =
      users->RequireDataSet()->Lookup(users->UserNameField(), userName, users->TotpLastStepField());
  return last.IsNull() ? -1 : last.AsInteger();
}
}  // namespace

String NewRecoveryCode() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw Exception("The system gave no random bytes for a recovery code");
  String letters = Base32Encode({reinterpret_cast<const char*>(bytes), sizeof bytes}).substr(0, 12);
  return letters.substr(0, 4) + "-" + letters.substr(4, 4) + "-" + letters.substr(8, 4);
}

// The codes carry 60 random bits, so a plain digest is as hard to reverse as a slow hash and
// can be looked up directly.
String RecoveryCodeHash(const String& code) {
  String canonical;
  for (char c : code) {
    if (c == '-' || c == ' ') continue;
    canonical += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!EVP_Digest(canonical.data(), canonical.size(), digest, &length, EVP_sha256(), nullptr))
    throw Exception("The recovery code could not be hashed");
  SecureWipe(canonical);
  static const char hex[] = "0123456789abcdef";
  String text;
  for (unsigned i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

bool TkavSecondStep::Enrolled(const String& userName) {
  return !SecretOf(FManager->UserBindary(), userName).empty();
}

std::vector<String> TkavSecondStep::Enrol(const String& userName, const String& base32Secret,
                                          const String& code, int64_t unixSeconds) {
  String key = Base32Decode(base32Secret);
  TWipeAtExit wipeKey(key);
  std::optional<int64_t> step = MatchTotpCode(key, code, unixSeconds, -1);
  if (!step) return {};
  std::vector<String> codes;
  for (int i = 0; i < kavRecoveryCodeCount; ++i) codes.push_back(NewRecoveryCode());
  WriteUser(userName, base32Secret, *step);
  ReplaceRecoveryCodes(userName, codes);
  return codes;
}

TkavCodeKind TkavSecondStep::Check(const String& userName, const String& code,
                                   int64_t unixSeconds) {
  TkavUserBindary* users = FManager->UserBindary();
  String secret = SecretOf(users, userName);
  TWipeAtExit wipeSecret(secret);
  if (secret.empty()) return ckRefused;
  String key = Base32Decode(secret);
  TWipeAtExit wipeKey(key);
  if (std::optional<int64_t> step =
          MatchTotpCode(key, code, unixSeconds, LastStepOf(users, userName))) {
    try {
      WriteUser(userName, secret, *step);
    } catch (const ERecordChanged&) {
      return ckRefused;  // another session took a code of this user meanwhile
    }
    return ckAppCode;
  }
  return UseRecoveryCode(userName, code) ? ckRecoveryCode : ckRefused;
}

void TkavSecondStep::Remove(const String& userName) {
  if (FRecoveryCodes) ReplaceRecoveryCodes(userName, {});
  WriteUser(userName, Variant(Null), Variant(Null));
}

TDataSet* TkavSecondStep::RecoveryTable() {
  TDataSet* table = FRecoveryCodes ? FRecoveryCodes->DataSet() : nullptr;
  if (!table) throw EkavSecurityError("The security manager has no recovery code table");
  if (!table->Active()) table->Open();
  return table;
}

void TkavSecondStep::ReplaceRecoveryCodes(const String& userName,
                                          const std::vector<String>& codes) {
  TDataSet* table = RecoveryTable();
  while (table->Locate(kRecoveryUserName, userName)) table->Delete();
  for (const String& code : codes) {
    table->Append();
    table->FieldByName(kRecoveryUserName)->SetAsString(userName);
    table->FieldByName(kRecoveryCodeHash)->SetAsString(RecoveryCodeHash(code));
    table->Post();
  }
}

bool TkavSecondStep::UseRecoveryCode(const String& userName, const String& code) {
  if (!FRecoveryCodes) return false;
  TDataSet* table = RecoveryTable();
  if (!table->Locate(kRecoveryUserName + String(";") + kRecoveryCodeHash,
                     VarArrayOf({userName, RecoveryCodeHash(code)})))
    return false;
  table->Delete();
  return true;
}

void TkavSecondStep::WriteUser(const String& userName, const Variant& secret,
                               const Variant& lastStep) {
  TkavUserBindary* users = FManager->UserBindary();
  if (!users->Locate(userName))
    throw EkavSecurityError("The user " + userName + " no longer exists");
  TDataSet* table = users->DataSet();
  table->Edit();
  try {
    table->FieldByName(users->TotpSecretField())->SetValue(secret);
    table->FieldByName(users->TotpLastStepField())->SetValue(lastStep);
    table->Post();
  } catch (const Exception&) {
    table->Cancel();
    throw;
  }
}

}  // namespace kav
