#include <kav/core-contract/uKavSecurityManager.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavEffectiveRights.h>
#include <kav/core-contract/uKavLinkCleaner.h>
#include <kav/core-contract/uKavNameGuard.h>
#include <kav/core-contract/uKavSessionCheck.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/DateUtils.h>

namespace kav {

TkavSecurityManager::TkavSecurityManager(TComponent* owner)
    : TComponent(owner),
      FUserBindary(std::make_unique<TkavUserBindary>(this, this)),
      FGroupBindary(std::make_unique<TkavGroupBindary>(this, this)),
      FPermissionBindary(std::make_unique<TkavPermissionBindary>(this, this, "PermissionBindary")),
      FLinkCleaner(std::make_unique<TkavLinkCleaner>(this)),
      FNameGuard(std::make_unique<TkavNameGuard>(this)) {}

TkavSecurityManager::~TkavSecurityManager() = default;

std::vector<TkavBindary*> TkavSecurityManager::Bindaries() const {
  return {FUserBindary.get(),
          FUserBindary->UserPermissions(),
          FGroupBindary.get(),
          FGroupBindary->GroupPermissions(),
          FGroupBindary->GroupMembershipBindary(),
          FPermissionBindary.get()};
}

void TkavSecurityManager::WatchTables() {
  FLinkCleaner->Watch();
  FNameGuard->Watch();
  if (FAuditTrail) FAuditTrail->Watch();
}

void TkavSecurityManager::SetAuditStore(std::shared_ptr<TkavAuditStore> store) {
  FAuditTrail.reset();
  if (!store) return;
  FAuditTrail = std::make_unique<TkavAuditTrail>(this, std::move(store));
  FAuditTrail->Watch();
  FAuditTrail->CheckForeignChanges();
}

void TkavSecurityManager::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  for (TkavBindary* b : Bindaries())
    if (b->DataSource() == component) b->SetDataSource(nullptr);
}

namespace {
// Checking a password against this when the user is unknown takes as long as a real check, so
// the answer's timing does not tell which part was wrong.
const String& DecoyHash(int cost) {
  static const String hash = HashPassword("decoy", static_cast<unsigned long>(cost));
  return hash;
}
}  // namespace

// A stored value that is no hash (no password yet) is checked against the decoy, so that such
// accounts answer as slowly as the others.
bool TkavSecurityManager::MatchesStored(const String& password, const String& stored) {
  bool matches = false;
  RunPasswordWork([&] {
    if (IsPasswordHash(stored))
      matches = VerifyPassword(password, stored);
    else
      VerifyPassword(password, DecoyHash(FPasswordCost));
  });
  return matches;
}

void TkavSecurityManager::RunPasswordWork(const std::function<void()>& work) {
  if (FRunPasswordWork)
    FRunPasswordWork(work);
  else
    work();
}

// Waiting for the checks under way holds nothing they need to finish.
TkavSignInThrottle::TReservation TkavSecurityManager::ReserveTurn(const String& account,
                                                                  const String& address) {
  return FThrottle.Reserve(account, address, [this] {
    RunPasswordWork([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  });
}

TkavSignInThrottle::TReservation TkavSecurityManager::ReserveAttempt(const String& account,
                                                                     const String& address,
                                                                     const String& password) {
  try {
    return ReserveTurn(account, address);
  } catch (const EkavSignInThrottled&) {
    RunPasswordWork([&] { VerifyPassword(password, DecoyHash(FPasswordCost)); });
    throw;
  }
}

TkavSecurityManager::TStoredAccount TkavSecurityManager::ReadAccount(const String& userName) {
  TStoredAccount account;
  TkavUserBindary* users = FUserBindary.get();
  account.Known = !userName.empty() && users->Locate(userName);
  if (!account.Known) return account;
  TDataSet* ds = users->DataSet();
  account.Hash = ds->FieldByName(users->PasswordField())->AsString();
  account.Enabled = IsEnabledValue(ds->FieldByName(users->EnabledField())->Value());
  return account;
}

void TkavSecurityManager::SignOut() {
  if (SignedIn() && FAuditTrail) FAuditTrail->Record(kavAudit::SignOut, FSignedInUser);
  FSignedInUser.clear();
}

void TkavSecurityManager::RecordSignIn(const char* action, const String& userName,
                                       const String& clientAddress, const String& after) {
  if (FAuditTrail) FAuditTrail->Record(action, userName, {}, after, clientAddress);
}

namespace {
// What a name longer than the names stored can be kept as: its first `maxLength` characters
// and a mark. No stored name has that many characters, so the mark tells it apart.
String BoundedName(const String& name, size_t maxLength) {
  size_t at = 0;
  for (size_t characters = 0; at < name.size(); ++at) {
    bool starts = (static_cast<unsigned char>(name[at]) & 0xC0) != 0x80;
    if (starts && characters++ == maxLength) return name.substr(0, at) + kavCutMark;
  }
  return name;
}
}  // namespace

// A refusal is recorded with the name as typed (cut when too long); of the throttled attempts,
// the first of each delay window, and at its end how many followed.
bool TkavSecurityManager::SignIn(const String& userName, const String& password,
                                 const String& clientAddress) {
  FSignedInUser.clear();
  RecordEndedDelays();
  String account = BoundedName(userName, FMaxNameLength);
  bool signedIn;
  try {
    signedIn = account == userName && !PasswordTooLong(password)
                   ? CheckSignIn(userName, password, clientAddress)
                   : RefuseOverlong(account, clientAddress);
  } catch (const EkavSignInThrottled& throttled) {
    if (FThrottle.ThrottledAttempts().Throttled(throttled.Subject(), throttled.Until(), account,
                                                clientAddress))
      RecordSignIn(kavAudit::SignInRefused, account, clientAddress, throttled.what());
    throw;
  }
  RecordSignIn(signedIn ? kavAudit::SignIn : kavAudit::SignInRefused, account, clientAddress);
  return signedIn;
}

// No stored name or password can be this long: refused without a hash check, counted as a
// failure of the cut name.
bool TkavSecurityManager::RefuseOverlong(const String& account, const String& clientAddress) {
  auto reservation = ReserveTurn(account, clientAddress);
  FThrottle.Failed(reservation);
  return false;
}

void TkavSecurityManager::RecordEndedDelays() {
  for (const TkavThrottledAudit::TEnded& ended :
       FThrottle.ThrottledAttempts().Ended(FThrottle.Now()))
    RecordSignIn(kavAudit::SignInRefused, ended.UserName, ended.ClientAddress,
                 FurtherAttemptsText(ended.Refused));
}

bool TkavSecurityManager::CheckSignIn(const String& userName, const String& password,
                                      const String& clientAddress) {
  auto reservation = ReserveAttempt(userName, clientAddress, password);
  TStoredAccount account = ReadAccount(userName);
  // Other sessions may write while the hash runs: what it checked must still be what is stored.
  if (!MatchesStored(password, account.Hash) || !account.Enabled ||
      ReadAccount(userName) != account) {
    FThrottle.Failed(reservation);
    return false;
  }
  FThrottle.Succeeded(reservation);
  if (!CountAccess(userName)) return false;
  FSignedInUser = userName;
  if (TIWApplication* app = WebApplication()) WatchSignedInAccount(this, app);
  return true;
}

// Another session's sign-in may count the same row between our read and our write; the count
// is then read again and the write repeated, so neither count is lost. False when the user is
// gone meanwhile.
bool TkavSecurityManager::CountAccess(const String& userName) {
  TkavUserBindary* users = FUserBindary.get();
  TDataSet* ds = users->DataSet();
  for (int attempt = 1;; ++attempt) {
    ds->Edit();
    try {
      TField* count = ds->FieldByName(users->AccessCountField());
      count->SetAsInteger(count->AsInteger() + 1);
      ds->FieldByName(users->LastAccessField())->SetAsDateTime(Date());
      ds->FieldByName(users->LastAccessTimeField())->SetAsDateTime(Time());
      ds->Post();
      return true;
    } catch (const ERecordChanged&) {
      ds->Cancel();
      if (attempt == kCountAttempts) throw;
    } catch (const Exception&) {
      ds->Cancel();
      throw;
    }
    if (!users->Locate(userName)) return false;
  }
}

bool TkavSecurityManager::IsCurrentPassword(const String& password) {
  if (PasswordTooLong(password) || !SignedIn()) return false;
  TStoredAccount account = ReadAccount(FSignedInUser);
  if (!account.Known) return false;
  auto reservation = ReserveAttempt(FSignedInUser, {}, password);
  if (!MatchesStored(password, account.Hash) || ReadAccount(FSignedInUser).Hash != account.Hash) {
    FThrottle.Failed(reservation);
    return false;
  }
  FThrottle.Succeeded(reservation);
  return true;
}

void TkavSecurityManager::ModifyPassword(const String& password) {
  if (!SignedIn()) throw EkavSecurityError("No user is signed in");
  String hash;
  RunPasswordWork(
      [&] { hash = HashPassword(password, static_cast<unsigned long>(FPasswordCost)); });
  // After the hash, which may have let other sessions move on.
  if (!FUserBindary->Locate(FSignedInUser))
    throw EkavSecurityError("The user " + FSignedInUser + " no longer exists");
  TDataSet* ds = FUserBindary->DataSet();
  ds->Edit();
  try {
    ds->FieldByName(FUserBindary->PasswordField())->SetAsString(hash);
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    throw;
  }
}

// Read by lookups, which leave a row that a page is adding or editing as it is.
bool TkavSecurityManager::CurrentUserIsEnabled() {
  if (!SignedIn()) return false;
  TDataSet* users = FUserBindary->RequireDataSet();
  return IsEnabledValue(
      users->Lookup(FUserBindary->UserNameField(), FSignedInUser, FUserBindary->EnabledField()));
}

bool TkavSecurityManager::HasPermission(const String& permission) {
  return HeldPermissions({permission}).front();
}

std::vector<bool> TkavSecurityManager::HeldPermissions(const std::vector<String>& permissions) {
  std::vector<bool> held(permissions.size(), false);
  if (!CurrentUserIsEnabled()) return held;
  TkavUserAccessBindary* direct = FUserBindary->UserPermissions();
  TkavGroupAccessBindary* granted = FGroupBindary->GroupPermissions();
  std::vector<String> groups = GroupsOf(this, FSignedInUser);
  for (size_t i = 0; i < permissions.size(); ++i) {
    const String& permission = permissions[i];
    held[i] = direct->Locate(VarArrayOf({FSignedInUser, permission})) ||
              std::any_of(groups.begin(), groups.end(), [&](const String& group) {
                return granted->Locate(VarArrayOf({group, permission}));
              });
  }
  return held;
}

}  // namespace kav
