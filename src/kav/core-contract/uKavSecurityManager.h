// TkavSecurityManager: the security tables, the signed-in user of this manager, and the
// questions the pages ask (is this the user's password, does the user hold a permission).
//
// One manager serves one signed-in user at a time; applications give every browser session its
// own manager and datasets. With nobody signed in no password matches, ModifyPassword raises
// and no permission is held.
#pragma once

#include <functional>
#include <memory>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavGroupBindary.h>
#include <kav/core-contract/uKavNameGuard.h>
#include <kav/core-contract/uKavPasswordPolicy.h>
#include <kav/core-contract/uKavPermissionBindary.h>
#include <kav/core-contract/uKavSecondStep.h>
#include <kav/core-contract/uKavSignInThrottle.h>
#include <kav/core-contract/uKavUserBindary.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TkavAuditStore;
class TkavDeviceCookies;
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
  // Runs each password hash and check (about 15 ms at the default cost). By default in place;
  // an application whose sessions share a lock gives one that leaves it for the hash's
  // duration, so that the other sessions go on meanwhile. SignIn and IsCurrentPassword read the
  // stored hash and the enabled flag again afterwards, so a change made meanwhile counts.
  using TPasswordWorkRunner = std::function<void(const std::function<void()>& work)>;
  void SetPasswordWorkRunner(TPasswordWorkRunner run) { FRunPasswordWork = std::move(run); }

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
  // Stores the hash of `password` for the signed-in user, who then no longer must change it;
  // EkavSecurityError with nobody signed in or when the user's row is gone. Applies no policy.
  void ModifyPassword(const String& password);

  // The rules new passwords are held to where a page applies them.
  TkavPasswordPolicy* PasswordPolicy() const { return FPasswordPolicy.get(); }
  // The policy's verdict on `password` for the user `userName`; a refusal goes into the audit
  // trail with the rule's name (never the password).
  TkavPasswordVerdict CheckNewPassword(const String& password, const String& userName,
                                       const String& fullName);
  // Whether the signed-in user's password was set as temporary by someone else, so that a new
  // one must be chosen before anything else. False with nobody signed in, or when the users
  // table has no MustChangePasswordField column.
  bool MustChangePassword();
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

  // The device cookies this manager accepts and issues (uKavDeviceCookie.h): none unless given
  // (the SQLite and PostgreSQL security components give theirs). With them, a SignIn carrying
  // a valid cookie for its account is throttled on that device's own count.
  void SetDeviceCookies(std::shared_ptr<TkavDeviceCookies> cookies) {
    FDeviceCookies = std::move(cookies);
  }
  TkavDeviceCookies* DeviceCookies() const { return FDeviceCookies.get(); }
  // The browser's device cookie for the next SignIn, which uses it up.
  void SetDeviceCookie(const String& cookie) { FDeviceCookie = cookie; }
  // After a successful SignIn, the new cookie for the browser; empty otherwise.
  const String& IssuedDeviceCookie() const { return FIssuedDeviceCookie; }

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
  // The users table's must-change column, or null where it has none.
  TField* MustChangePasswordColumn(TDataSet* users) const;
  bool MatchesStored(const String& password, const String& stored);
  // The device of the sign-in's cookie when it is valid for `userName`, else empty.
  String SigningInDevice(const String& userName);
  void RunPasswordWork(const std::function<void()>& work);
  // On the device's own count when `device` is not empty, else the account's and the address's.
  TkavSignInThrottle::TReservation ReserveTurn(const String& account, const String& address,
                                               const String& device = {});
  TkavSignInThrottle::TReservation ReserveAttempt(const String& account, const String& address,
                                                  const String& password,
                                                  const String& device = {});
  // The user's stored hash and whether the user is enabled, with the users' cursor on its row.
  struct TStoredAccount {
    bool Known = false;
    String Hash;
    bool Enabled = false;
    bool operator==(const TStoredAccount&) const = default;
  };
  TStoredAccount ReadAccount(const String& userName);

  std::unique_ptr<TkavUserBindary> FUserBindary;
  std::unique_ptr<TkavGroupBindary> FGroupBindary;
  std::unique_ptr<TkavPermissionBindary> FPermissionBindary;
  std::unique_ptr<TkavLinkCleaner> FLinkCleaner;
  std::unique_ptr<TkavNameGuard> FNameGuard;
  std::unique_ptr<TkavAuditTrail> FAuditTrail;
  std::unique_ptr<TkavPasswordPolicy> FPasswordPolicy;
  String FClientAddress;
  size_t FMaxNameLength = kavDefaultMaxNameLength;
  String FVersion = "1.0";
  int FPasswordCost = static_cast<int>(kDefaultPasswordCost);
  String FSignedInUser;
  TkavSignInThrottle FThrottle;
  TkavSecondStep FSecondStep{this};
  String FCodeDueFor;
  std::unique_ptr<TStrings> FRequireTwoFactorFor;
  std::shared_ptr<TkavDeviceCookies> FDeviceCookies;
  String FDeviceCookie;
  String FIssuedDeviceCookie;
  TPasswordWorkRunner FRunPasswordWork;
};

}  // namespace kav
