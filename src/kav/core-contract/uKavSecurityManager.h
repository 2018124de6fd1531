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
#include <kav/core-contract/uKavPermissionBindary.h>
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

 private:
  bool CheckSignIn(const String& userName, const String& password, const String& clientAddress);
  static constexpr int kCountAttempts = 5;
  bool CountAccess(const String& userName);
  bool RefuseOverlong(const String& account, const String& clientAddress);
  void RecordSignIn(const char* action, const String& userName, const String& clientAddress,
                    const String& after = {});
  // The delay windows that ended with throttled attempts not yet recorded.
  void RecordEndedDelays();
  bool CurrentUserIsEnabled();
  bool MatchesStored(const String& password, const String& stored);
  void RunPasswordWork(const std::function<void()>& work);
  TkavSignInThrottle::TReservation ReserveTurn(const String& account, const String& address);
  TkavSignInThrottle::TReservation ReserveAttempt(const String& account, const String& address,
                                                  const String& password);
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
  String FClientAddress;
  size_t FMaxNameLength = kavDefaultMaxNameLength;
  String FVersion = "1.0";
  int FPasswordCost = static_cast<int>(kDefaultPasswordCost);
  String FSignedInUser;
  TkavSignInThrottle FThrottle;
  TPasswordWorkRunner FRunPasswordWork;
};

}  // namespace kav
