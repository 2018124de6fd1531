// TkavSecondStep: a user's second sign-in step, a code from an authenticator app. The secret
// (Base32) and the last step whose code was accepted live in the users table, in the columns
// that the user bindary's TotpSecretField and TotpLastStepField name; an empty secret means
// no second step. Ten recovery codes per enrolment are kept as SHA-256 hashes in a table of
// their own (columns UserName and CodeHash), each deleted when used.
//
// The secret leaves this unit only in the enrolment that made it; it is never logged, and the
// audit trail leaves its columns out.
#pragma once

#include <vector>

#include <kav/platform/db/DataSource.h>
#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TkavSecurityManager;

namespace kavAudit {
inline constexpr const char* SecondStepEnrolled = "second step enrolled";
inline constexpr const char* SecondStepTurnedOff = "second step turned off";
inline constexpr const char* SecondStepReset = "second step reset by an administrator";
inline constexpr const char* RecoveryCodeUsed = "recovery code used";
inline constexpr const char* CodeRefused = "code refused";
}  // namespace kavAudit

inline constexpr int kavRecoveryCodeCount = 10;
inline constexpr const char* kavRecoveryCodeHashColumn = "CodeHash";

enum TkavCodeKind { ckRefused, ckAppCode, ckRecoveryCode };

class TkavSecondStep {
 public:
  explicit TkavSecondStep(TkavSecurityManager* manager) : FManager(manager) {}

  // The recovery codes' table, opened when first needed; without one, enrolment raises.
  TDataSource* RecoveryCodeSource() const { return FRecoveryCodes; }
  void SetRecoveryCodeSource(TDataSource* source) { FRecoveryCodes = source; }

  // False too when the users table has no secret column (a schema from before second steps).
  bool Enrolled(const String& userName);
  // When `code` is the current code of `base32Secret`: stores the secret for the user, replaces
  // the recovery codes and returns the new ones in plain text (the only time they exist so).
  // Empty, storing nothing, when the code is wrong.
  std::vector<String> Enrol(const String& userName, const String& base32Secret, const String& code,
                            int64_t unixSeconds);
  // A code of the user's app not accepted before (its step is stored, so it works once), or
  // one of the unused recovery codes (which is then deleted).
  TkavCodeKind Check(const String& userName, const String& code, int64_t unixSeconds);
  // Forgets the secret and the recovery codes.
  void Remove(const String& userName);

 private:
  TDataSet* RecoveryTable();
  void ReplaceRecoveryCodes(const String& userName, const std::vector<String>& codes);
  bool UseRecoveryCode(const String& userName, const String& code);
  void WriteUser(const String& userName, const Variant& secret, const Variant& lastStep);

  TkavSecurityManager* FManager;
  TDataSource* FRecoveryCodes = nullptr;
};

// A new recovery code: 60 random bits as three groups of four letters and digits.
String NewRecoveryCode();
// The hash a recovery code is kept as; dashes, spaces and letter case do not count.
String RecoveryCodeHash(const String& code);

}  // namespace kav
