// TkavSecurityManager: the security tables, the signed-in user of this manager, and the
// questions the pages ask (is this the user's password, does the user hold a permission).
//
// One manager serves one signed-in user at a time; applications give every browser session its
// own manager and datasets. With nobody signed in no password matches, ModifyPassword raises
// and no permission is held.
#pragma once

#include <memory>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavGroupBindary.h>
#include <kav/core-contract/uKavNameGuard.h>
#include <kav/core-contract/uKavPermissionBindary.h>
#include <kav/core-contract/uKavSecondStep.h>
#include <kav/core-contract/uKavSignInThrottle.h>
#include <kav/core-contract/uKavUserBindary.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TkavAuditStore;
class TkavAuditTrail;
class TkavLinkCleaner;

// Ends a name cut to the longest a name may be, where one is kept (throttle, audit trail).
inline constexpr const char* kavCutMark = "\u2026";

class TkavSecurityManager : public TComponent {
 public:
  KAV_CLASS(TkavSecurityManager, TComponent)

  explicit TkavSecurityManager(TComponent* owner);
  ~TkavSecurityManager() override;

  TkavUserBindary* UserBindary() const { return FUserBindary.get(); }
  TkavGroupBindary* GroupBindary() const { return FGroupBindary.get(); }
  TkavPermissionBindary* PermissionBindary() const { return FPermissionBindary.get(); }
  // All six, in their fixed order: users, user permissions, groups, group permissions,
  // group membership, permissions.
  std::vector<TkavBindary*> Bindaries() const;

  const String& Version() const { return FVersion; }
  void SetVersion(const String& version) { FVersion = version; }
  // Work factor of the password hashes this manager writes.
  int PasswordCost() const { return FPasswordCost; }
  void SetPasswordCost(int cost) { FPasswordCost = cost; }

  // Signs the user in when the name is known (exact case), the user is enabled and the
  // password matches its stored hash; then counts the access and stamps its date and time.
  // False for every failure alike, each taking the time of a hash check. Needs the users table
  // open. After repeated failures for the account, or from `clientAddress` when given, raises
  // EkavSignInThrottled until the delay has passed, without checking the password. A name
  // longer than MaxNameLength or a password longer than kMaxPasswordBytes is refused at once,
  // without a hash check; the throttle and the trail keep such a name cut, with kavCutMark.
  // Signed in during a web session, the user is signed out and the session ends at its next
  // request once the account is removed or disabled (uKavSessionCheck.h).
  bool SignIn(const String& userName, const String& password, const String& clientAddress = {});
  void SignOut();
  // After SignIn answered false for a user with a second step: the right password was given
  // and the app's code (or a recovery code) is due. Nobody is signed in until CompleteSignIn.
  bool CodeDue() const { return !FCodeDueFor.empty(); }
  const String& CodeDueFor() const { return FCodeDueFor; }
  // Signs in the user whose code is due when `code` is a current code of the user's app not
  // used before, or one of the user's unused recovery codes. Throttled as passwords are, for
  // the account and the client address; a refused code is recorded and the code stays due.
  bool CompleteSignIn(const String& code);
  bool SignedIn() const { return !FSignedInUser.empty(); }
  const String& SignedInUser() const { return FSignedInUser; }

  // Whether `password` is the signed-in user's current password; throttled as SignIn is, for
  // the account. False at once for a password longer than kMaxPasswordBytes.
  bool IsCurrentPassword(const String& password);
  // Stores the hash of `password` for the signed-in user; EkavSecurityError with nobody signed
  // in or when the user's row is gone.
  void ModifyPassword(const String& password);
  // Held directly or through a group (as RouteOf finds), by a signed-in user who still exists
  // and is enabled.
  bool HasPermission(const String& permission);
  // HasPermission for each of `permissions`, in order, with the user's row and groups read once:
  // a form's policy pass asks about several at every request.
  std::vector<bool> HeldPermissions(const std::vector<String>& permissions);

  // The longest user, group or permission name a post may store, in characters.
  size_t MaxNameLength() const { return FMaxNameLength; }
  void SetMaxNameLength(size_t characters) { FMaxNameLength = characters; }

  // Where failed password checks are counted: the process's own store unless the application
  // gives one that its processes share (the SQLite and PostgreSQL security components do).
  TkavSignInThrottle& SignInThrottle() { return FThrottle; }

  // The audit trail: with a store, every change through the six datasets, every sign-in and
  // sign-out is recorded (uKavAuditTrail.h); without one (the default) nothing is. Null while
  // there is none.
  void SetAuditStore(std::shared_ptr<TkavAuditStore> store);
  TkavAuditTrail* AuditTrail() const { return FAuditTrail.get(); }
  // Where the current request comes from, for the trail; empty where unknown. The web layer sets
  // it per request.
  const String& ClientAddress() const { return FClientAddress; }
  void SetClientAddress(const String& address) { FClientAddress = address; }

  void Notification(TComponent* component, TOperation operation) override;

  // Keeps the link tables free of rows naming users and groups that are gone, and refuses
  // names that could not be shown safely: follows the current users, groups and permissions
  // datasets (the bindaries call it when they are used).
  void WatchTables();

  // The second sign-in step's secrets and recovery codes (uKavSecondStep.h).
  TkavSecondStep& SecondStep() { return FSecondStep; }
  // Permissions whose holders must set up a second step: EnrolmentDue says when the signed-in
  // user holds one of them and has none yet (the enrolment page then holds the session).
  TStrings* RequireTwoFactorFor() const { return FRequireTwoFactorFor.get(); }
  bool EnrolmentDue();
  // For the signed-in user: enrols `base32Secret` when `code` is its current code and returns
  // the recovery codes (empty when the code is wrong); turns the second step off after a
  // current code. Both audited; a wrong code is throttled and recorded as at sign-in.
  std::vector<String> EnrolSecondStep(const String& base32Secret, const String& code);
  bool TurnOffSecondStep(const String& code);
  // For an administrator: removes `userName`'s second step, audited.
  void ResetSecondStep(const String& userName);

 private:
  bool CheckSignIn(const String& userName, const String& password, const String& clientAddress);
  bool FinishSignIn(const String& userName);
  // Throttles `check` of a code of `userName`; records and counts a refusal.
  bool CheckCode(const String& userName, const std::function<bool()>& check);
  static constexpr int kCountAttempts = 5;
  bool CountAccess(const String& userName);
  bool RefuseOverlong(const String& account, const String& clientAddress);
  void RecordSignIn(const char* action, const String& userName, const String& clientAddress,
                    const String& after = {});
  // The delay windows that ended with throttled attempts not yet recorded.
  void RecordEndedDelays();
  bool CurrentUserIsEnabled();
  bool MatchesStored(const String& password, const String& stored);
  void CheckThrottle(const String& account, const String& address, const String& password);

  std::unique_ptr<TkavUserBindary> FUserBindary;
  std::unique_ptr<TkavGroupBindary> FGroupBindary;
  std::unique_ptr<TkavPermissionBindary> FPermissionBindary;
  std::unique_ptr<TkavLinkCleaner> FLinkCleaner;
  std::unique_ptr<TkavNameGuard> FNameGuard;
  std::unique_ptr<TkavAuditTrail> FAuditTrail;
  String FClientAddress;
  size_t FMaxNameLength = kavDefaultMaxNameLength;
  String FVersion = "1.0";
  int FPasswordCost = static_cast<int>(kDefaultPasswordCost);
  String FSignedInUser;
  TkavSignInThrottle FThrottle;
  TkavSecondStep FSecondStep{this};
  String FCodeDueFor;
  std::unique_ptr<TStrings> FRequireTwoFactorFor;
};

}  // namespace kav
