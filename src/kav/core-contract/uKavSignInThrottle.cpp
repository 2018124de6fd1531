#include <kav/core-contract/uKavSignInThrottle.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace kav {

namespace {
// Failures allowed before any delay: an address may stand for many people behind one router.
constexpr int64_t kFreeAccountFailures = 3;
constexpr int64_t kFreeAddressFailures = 10;
// The delay after each further failure, the last one repeating.
constexpr int64_t kDelays[] = {1, 5, 10, 25};
// A count whose last failure is older than this is forgotten.
constexpr int64_t kForgetAfter = 15 * 60;
// The memory store forgets old counts once it holds this many.
constexpr size_t kMemoryPruneSize = 10000;

const String kAccountPrefix = "user:";
const String kAddressPrefix = "address:";

int64_t SystemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

String WaitText(int64_t seconds) {
  return "Too many attempts. Try again in " + IntToStr(seconds) +
         (seconds == 1 ? " second." : " seconds.");
}
}  // namespace

EkavSignInThrottled::EkavSignInThrottled(int64_t seconds, String subject, int64_t until)
    : EkavSecurityError(WaitText(seconds)),
      FSeconds(seconds),
      FSubject(std::move(subject)),
      FUntil(until) {}

std::shared_ptr<TkavMemoryThrottleStore> TkavMemoryThrottleStore::Shared() {
  static auto store = std::make_shared<TkavMemoryThrottleStore>();
  return store;
}

TkavFailures TkavMemoryThrottleStore::Read(const String& subject, int64_t since) {
  std::lock_guard guard(FLock);
  auto it = FFailures.find(subject);
  if (it == FFailures.end() || it->second.Last < since) return {};
  return it->second;
}

void TkavMemoryThrottleStore::Add(const String& subject, int64_t now, int64_t since) {
  std::lock_guard guard(FLock);
  AddLocked(subject, now, since);
}

void TkavMemoryThrottleStore::AddLocked(const String& subject, int64_t now, int64_t since) {
  if (FFailures.size() >= kMemoryPruneSize)
    std::erase_if(FFailures, [since](const auto& entry) { return entry.second.Last < since; });
  TkavFailures& failures = FFailures[subject];
  failures.Count = failures.Last < since ? 1 : failures.Count + 1;
  failures.Last = now;
}

TkavFailures TkavMemoryThrottleStore::Reserve(
    const String& subject, int64_t now, int64_t since,
    const std::function<bool(const TkavFailures&)>& allowed) {
  std::lock_guard guard(FLock);
  auto it = FFailures.find(subject);
  TkavFailures before =
      it == FFailures.end() || it->second.Last < since ? TkavFailures{} : it->second;
  if (allowed(before)) AddLocked(subject, now, since);
  return before;
}

void TkavMemoryThrottleStore::Withdraw(const String& subject, int64_t now,
                                       const TkavFailures& before) {
  std::lock_guard guard(FLock);
  auto it = FFailures.find(subject);
  if (it == FFailures.end()) return;
  if (--it->second.Count <= 0) return void(FFailures.erase(it));
  if (it->second.Last == now) it->second.Last = before.Last;
}

void TkavMemoryThrottleStore::Clear(const String& subject) {
  std::lock_guard guard(FLock);
  FFailures.erase(subject);
}

TkavSignInThrottle::TkavSignInThrottle()
    : FStore(TkavMemoryThrottleStore::Shared()), FClock(SystemSeconds) {}

std::vector<String> TkavSignInThrottle::Subjects(const String& account,
                                                 const String& address) const {
  std::vector<String> subjects{kAccountPrefix + account};
  if (!address.empty()) subjects.push_back(kAddressPrefix + address);
  return subjects;
}

int64_t TkavSignInThrottle::Delay(const TkavFailures& failures, int64_t freeFailures, int64_t now) {
  int64_t beyond = failures.Count - freeFailures;
  if (beyond <= 0) return 0;
  int64_t delay = kDelays[std::min<int64_t>(beyond, std::size(kDelays)) - 1];
  return std::max<int64_t>(0, failures.Last + delay - now);
}

int64_t TkavSignInThrottle::WaitFor(const String& subject, int64_t freeFailures, int64_t now) {
  return Delay(FStore->Read(subject, now - kForgetAfter), freeFailures, now);
}

TkavFailures TkavSignInThrottle::ReserveSubject(const String& subject, int64_t freeFailures,
                                                int64_t now) {
  return FStore->Reserve(subject, now, now - kForgetAfter, [&](const TkavFailures& failures) {
    return Delay(failures, freeFailures, now) == 0;
  });
}

void TkavSignInThrottle::Check(const String& account, const String& address) {
  int64_t now = FClock();
  String subject = kAccountPrefix + account;
  int64_t wait = WaitFor(subject, kFreeAccountFailures, now);
  if (!address.empty()) {
    int64_t addressWait = WaitFor(kAddressPrefix + address, kFreeAddressFailures, now);
    if (addressWait > wait) {
      wait = addressWait;
      subject = kAddressPrefix + address;
    }
  }
  if (wait > 0) throw EkavSignInThrottled(wait, subject, now + wait);
}

void TkavSignInThrottle::Failed(const String& account, const String& address) {
  int64_t now = FClock();
  for (const String& subject : Subjects(account, address))
    FStore->Add(subject, now, now - kForgetAfter);
}

// The account first: when it must wait, the address's count is only read, so the answer names
// the longer delay without counting anything.
TkavSignInThrottle::TReservation TkavSignInThrottle::Reserve(const String& account,
                                                             const String& address) {
  int64_t now = FClock();
  String accountSubject = kAccountPrefix + account;
  TkavFailures accountBefore = ReserveSubject(accountSubject, kFreeAccountFailures, now);
  int64_t wait = Delay(accountBefore, kFreeAccountFailures, now);
  String subject = accountSubject;
  TReservation reservation;
  reservation.FAccount = account;
  reservation.FAt = now;
  if (!address.empty()) {
    String addressSubject = kAddressPrefix + address;
    int64_t addressWait = 0;
    if (wait > 0) {
      addressWait = WaitFor(addressSubject, kFreeAddressFailures, now);
    } else {
      reservation.FAddressBefore = ReserveSubject(addressSubject, kFreeAddressFailures, now);
      addressWait = Delay(reservation.FAddressBefore, kFreeAddressFailures, now);
      if (addressWait > 0) FStore->Withdraw(accountSubject, now, accountBefore);
      reservation.FAddress = address;
    }
    if (addressWait > wait) {
      wait = addressWait;
      subject = addressSubject;
    }
  }
  if (wait > 0) throw EkavSignInThrottled(wait, subject, now + wait);
  return reservation;
}

void TkavSignInThrottle::Succeeded(const TReservation& reservation) {
  Succeeded(reservation.FAccount);
  if (!reservation.FAddress.empty())
    FStore->Withdraw(kAddressPrefix + reservation.FAddress, reservation.FAt,
                     reservation.FAddressBefore);
}

void TkavSignInThrottle::Succeeded(const String& account) {
  FStore->Clear(kAccountPrefix + account);
}

}  // namespace kav
