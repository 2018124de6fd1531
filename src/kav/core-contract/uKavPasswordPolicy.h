// TkavPasswordPolicy: which new passwords the pages accept. A password must have at least
// MinimumLength characters and at most kMaximumBytes bytes, must not contain the user's name or
// full name (letters A to Z without case), and must not be one that a strength estimator finds
// in its dictionaries or judges easy to guess. There are no composition rules.
//
// The estimator's dictionaries are compiled into its library, so nothing is loaded per check;
// Check keeps no state and may be called from several threads at once.
#pragma once

#include <kav/platform/rtl/Persistent.h>

namespace kav {

enum TkavPasswordRule { prAccepted, prTooShort, prTooLong, prContainsName, prCommon, prGuessable };

struct TkavPasswordVerdict {
  TkavPasswordRule Rule = prAccepted;
  String Text;  // what to tell the person choosing it; empty when accepted
  bool Accepted() const { return Rule == prAccepted; }
};

class TkavPasswordPolicy : public TPersistent {
 public:
  KAV_CLASS(TkavPasswordPolicy, TPersistent)

  static constexpr int kDefaultMinimumLength = 12;
  // Long enough for any pass phrase, and it bounds the estimator's work.
  static constexpr size_t kMaximumBytes = 256;
  // An estimate below this many guesses (log2) is refused: about 10^8, where the estimator's
  // authors put passwords that resist an online attack well and an offline one somewhat.
  static constexpr double kMinimumGuessesLog2 = 26.6;

  explicit TkavPasswordPolicy(TPersistent* owner) : FOwner(owner) {}

  // In characters (UTF-8 code points), not bytes.
  int MinimumLength() const { return FMinimumLength; }
  void SetMinimumLength(int characters) { FMinimumLength = characters; }

  // The first rule that `password` breaks for the user `userName` with `fullName`, or accepted.
  TkavPasswordVerdict Check(std::string_view password, std::string_view userName,
                            std::string_view fullName) const;

  TPersistent* GetOwner() override { return FOwner; }

 private:
  TPersistent* FOwner;
  int FMinimumLength = kDefaultMinimumLength;
};

// The rule's short name as the audit trail keeps it ("too short", ...).
const char* PasswordRuleName(TkavPasswordRule rule);

}  // namespace kav
