#include <kav/core-contract/uKavSecurityManager.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavDeviceCookie.h>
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
      FNameGuard(std::make_unique<TkavNameGuard>(this)),
      FPasswordPolicy(std::make_unique<TkavPasswordPolicy>(this)),
      FRequireTwoFactorFor(std::make_unique<TStringList>()) {}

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
                                                                  const String& address,
                                                                  const String& device) {
  auto pause = [this] {
    RunPasswordWork([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  };
  return device.empty() ? FThrottle.Reserve(account, address, pause)
                        : FThrottle.ReserveDevice(device, pause);
}

TkavSignInThrottle::TReservation TkavSecurityManager::ReserveAttempt(const String& account,
                                                                     const String& address,
                                                                     const String& password,
                                                                     const String& device) {
  try {
    return ReserveTurn(account, address, device);
  } catch (const EkavSignInThrottled&) {
    RunPasswordWork([&] { VerifyPassword(password, DecoyHash(FPasswordCost)); });
    throw;
  }
}

String TkavSecurityManager::SigningInDevice(const String& userName) {
  if (!FDeviceCookies || FDeviceCookie.empty()) return {};
  return FDeviceCookies->DeviceOf(FDeviceCookie, userName, FThrottle.Now());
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
  FCodeDueFor.clear();
  if (TIWApplication* app = WebApplication()) app->SetSignedInUser({});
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
  FCodeDueFor.clear();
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
  if (!CodeDue())
    RecordSignIn(signedIn ? kavAudit::SignIn : kavAudit::SignInRefused, account, clientAddress);
  return signedIn;
}

// No stored name or password can be this long: refused without a hash check, counted as a
// failure of the cut name.
bool TkavSecurityManager::RefuseOverlong(const String& account, const String& clientAddress) {
  FDeviceCookie.clear();
  FIssuedDeviceCookie.clear();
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

// A browser with a valid device cookie for the account is counted on its own, so that failures
// from elsewhere cannot keep it out, and its success clears only its own count, so that it
// cannot clear the way for them either.
bool TkavSecurityManager::CheckSignIn(const String& userName, const String& password,
                                      const String& clientAddress) {
  String device = SigningInDevice(userName);
  FDeviceCookie.clear();
  FIssuedDeviceCookie.clear();
  auto reservation = ReserveAttempt(userName, clientAddress, password, device);
  TStoredAccount account = ReadAccount(userName);
  // Other sessions may write while the hash runs: what it checked must still be what is stored.
  if (!MatchesStored(password, account.Hash) || !account.Enabled ||
      ReadAccount(userName) != account) {
    FThrottle.Failed(reservation);
    return false;
  }
  FThrottle.Succeeded(reservation);
  if (FSecondStep.Enrolled(userName)) {
    FCodeDueFor = userName;
    return false;
  }
  return FinishSignIn(userName);
}

bool TkavSecurityManager::FinishSignIn(const String& userName) {
  if (!CountAccess(userName)) return false;
  if (FDeviceCookies) FIssuedDeviceCookie = FDeviceCookies->Issue(userName, FThrottle.Now());
  FSignedInUser = userName;
  if (TIWApplication* app = WebApplication()) WatchSignedInAccount(this, app);
  return true;
}

namespace {
// Codes are counted apart from passwords, or a right password would clear the count of wrong
// codes. No user name holds a line break (uKavNameGuard.h), so this account is nobody's name.
String CodeAccount(const String& userName) {
  return userName + "\n(code)";
}
}  // namespace

bool TkavSecurityManager::CheckCode(const String& userName, const std::function<bool()>& check) {
  String account = CodeAccount(userName);
  auto reservation = ReserveTurn(account, FClientAddress);
  if (!check()) {
    FThrottle.Failed(reservation);
    RecordSignIn(kavAudit::CodeRefused, userName, FClientAddress);
    return false;
  }
  FThrottle.Succeeded(reservation);
  return true;
}

bool TkavSecurityManager::CompleteSignIn(const String& code) {
  if (!CodeDue()) return false;
  String userName = FCodeDueFor;
  TkavCodeKind kind = ckRefused;
  if (!CheckCode(userName, [&] {
        kind = FSecondStep.Check(userName, code, FThrottle.Now());
        return kind != ckRefused;
      }))
    return false;
  FCodeDueFor.clear();
  if (kind == ckRecoveryCode) RecordSignIn(kavAudit::RecoveryCodeUsed, userName, FClientAddress);
  // The password was checked a request ago: the account may have gone or been disabled since,
  // and the access is counted on the user's own row wherever the cursor went meanwhile.
  TkavUserBindary* users = FUserBindary.get();
  bool signedIn = users->Locate(userName) &&
                  IsEnabledValue(users->DataSet()->FieldByName(users->EnabledField())->Value()) &&
                  FinishSignIn(userName);
  RecordSignIn(signedIn ? kavAudit::SignIn : kavAudit::SignInRefused, userName, FClientAddress);
  return signedIn;
}

std::vector<String> TkavSecurityManager::EnrolSecondStep(const String& base32Secret,
                                                         const String& code) {
  if (!SignedIn()) throw EkavSecurityError("No user is signed in");
  std::vector<String> codes;
  CheckCode(FSignedInUser, [&] {
    codes = FSecondStep.Enrol(FSignedInUser, base32Secret, code, FThrottle.Now());
    return !codes.empty();
  });
  if (!codes.empty() && FAuditTrail)
    FAuditTrail->Record(kavAudit::SecondStepEnrolled, FSignedInUser);
  return codes;
}

bool TkavSecurityManager::TurnOffSecondStep(const String& code) {
  if (!SignedIn()) throw EkavSecurityError("No user is signed in");
  if (!CheckCode(FSignedInUser, [&] {
        return FSecondStep.Check(FSignedInUser, code, FThrottle.Now()) != ckRefused;
      }))
    return false;
  FSecondStep.Remove(FSignedInUser);
  if (FAuditTrail) FAuditTrail->Record(kavAudit::SecondStepTurnedOff, FSignedInUser);
  return true;
}

void TkavSecurityManager::ResetSecondStep(const String& userName) {
  FSecondStep.Remove(userName);
  if (FAuditTrail) FAuditTrail->Record(kavAudit::SecondStepReset, userName);
}

bool TkavSecurityManager::EnrolmentDue() {
  if (!SignedIn() || FRequireTwoFactorFor->Count() == 0 || FSecondStep.Enrolled(FSignedInUser))
    return false;
  std::vector<bool> held = HeldPermissions(FRequireTwoFactorFor->Items());
  return std::find(held.begin(), held.end(), true) != held.end();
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
    if (TField* mustChange = MustChangePasswordColumn(ds)) mustChange->SetValue(false);
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    throw;
  }
}

TField* TkavSecurityManager::MustChangePasswordColumn(TDataSet* users) const {
  const String& field = FUserBindary->MustChangePasswordField();
  return field.empty() ? nullptr : users->FindField(field);
}

bool TkavSecurityManager::MustChangePassword() {
  TDataSet* users = FUserBindary->DataSet();
  if (!SignedIn() || !users || !users->Active() || !MustChangePasswordColumn(users)) return false;
  return IsEnabledValue(users->Lookup(FUserBindary->UserNameField(), FSignedInUser,
                                      FUserBindary->MustChangePasswordField()));
}

TkavPasswordVerdict TkavSecurityManager::CheckNewPassword(const String& password,
                                                          const String& userName,
                                                          const String& fullName) {
  TkavPasswordVerdict verdict = FPasswordPolicy->Check(password, userName, fullName);
  if (!verdict.Accepted() && FAuditTrail)
    FAuditTrail->Record(kavAudit::PasswordRefused, userName, {}, PasswordRuleName(verdict.Rule));
  return verdict;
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
