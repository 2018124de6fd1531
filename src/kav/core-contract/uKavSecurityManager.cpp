#include <kav/core-contract/uKavSecurityManager.h>

#include <algorithm>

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
      FNameGuard(std::make_unique<TkavNameGuard>(this)),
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
  if (!IsPasswordHash(stored)) {
    VerifyPassword(password, DecoyHash(FPasswordCost));
    return false;
  }
  return VerifyPassword(password, stored);
}

void TkavSecurityManager::CheckThrottle(const String& account, const String& address,
                                        const String& password) {
  try {
    FThrottle.Check(account, address);
  } catch (const EkavSignInThrottled&) {
    VerifyPassword(password, DecoyHash(FPasswordCost));
    throw;
  }
}

void TkavSecurityManager::SignOut() {
  if (SignedIn() && FAuditTrail) FAuditTrail->Record(kavAudit::SignOut, FSignedInUser);
  FSignedInUser.clear();
  FCodeDueFor.clear();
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
  auto turn = TkavSignInThrottle::TakeTurn(account, clientAddress);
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
  FThrottle.Check(account, clientAddress);
  FThrottle.Failed(account, clientAddress);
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
  CheckThrottle(userName, clientAddress, password);
  TkavUserBindary* users = FUserBindary.get();
  bool known = !userName.empty() && users->Locate(userName);
  TDataSet* ds = users->DataSet();
  String stored = known ? ds->FieldByName(users->PasswordField())->AsString() : String();
  bool enabled = known && IsEnabledValue(ds->FieldByName(users->EnabledField())->Value());
  if (!MatchesStored(password, stored) || !enabled) {
    FThrottle.Failed(userName, clientAddress);
    return false;
  }
  FThrottle.Succeeded(userName);
  if (FSecondStep.Enrolled(userName)) {
    FCodeDueFor = userName;
    return false;
  }
  return FinishSignIn(userName);
}

bool TkavSecurityManager::FinishSignIn(const String& userName) {
  if (!CountAccess(userName)) return false;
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
  auto turn = TkavSignInThrottle::TakeTurn(account, FClientAddress);
  FThrottle.Check(account, FClientAddress);
  if (!check()) {
    FThrottle.Failed(account, FClientAddress);
    RecordSignIn(kavAudit::CodeRefused, userName, FClientAddress);
    return false;
  }
  FThrottle.Succeeded(account);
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
  if (PasswordTooLong(password) || !SignedIn() || !FUserBindary->Locate(FSignedInUser))
    return false;
  CheckThrottle(FSignedInUser, {}, password);
  TField* stored = FUserBindary->DataSet()->FieldByName(FUserBindary->PasswordField());
  if (!MatchesStored(password, stored->AsString())) {
    FThrottle.Failed(FSignedInUser, {});
    return false;
  }
  FThrottle.Succeeded(FSignedInUser);
  return true;
}

void TkavSecurityManager::ModifyPassword(const String& password) {
  if (!SignedIn()) throw EkavSecurityError("No user is signed in");
  if (!FUserBindary->Locate(FSignedInUser))
    throw EkavSecurityError("The user " + FSignedInUser + " no longer exists");
  String hash = HashPassword(password, static_cast<unsigned long>(FPasswordCost));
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
