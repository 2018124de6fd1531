#include <kav/core-contract/uKavSignInThrottle.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace kav {

namespace {
// Failures allowed before any delay: an address may stand for many people behind one router.
constexpr int64_t kFreeAccountFailures = 3;
constexpr int64_t kFreeAddressFailures = 10;
// A device is one browser: as few as an account.
constexpr int64_t kFreeDeviceFailures = 3;
// The delay after each further failure, the last one repeating.
constexpr int64_t kDelays[] = {1, 5, 10, 25};
// A count whose last failure is older than this is forgotten.
constexpr int64_t kForgetAfter = 15 * 60;
// Attempts being checked are forgotten this long after the latest began: a process that stopped
// during a check never settles them.
constexpr int64_t kForgetCheckingAfter = 60;
// How long an attempt waits for others at its account or address to be checked, and how often
// it looks.
constexpr auto kTurnWait = std::chrono::seconds(2);
constexpr auto kTurnPoll = std::chrono::milliseconds(2);
// The memory store forgets old counts once it holds this many.
constexpr size_t kMemoryPruneSize = 10000;

const String kAccountPrefix = "user:";
const String kAddressPrefix = "address:";
const String kDevicePrefix = "device:";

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

TkavAttempts TkavMemoryThrottleStore::Reserve(
    const String& subject, int64_t now, int64_t since, int64_t staleBefore,
    const std::function<bool(const TkavAttempts&)>& allowed) {
  std::lock_guard guard(FLock);
  TkavAttempts read;
  auto failures = FFailures.find(subject);
  if (failures != FFailures.end() && failures->second.Last >= since)
    read.Failures = failures->second;
  auto checking = FChecking.find(subject);
  if (checking != FChecking.end() && checking->second.Last >= staleBefore)
    read.Checking = checking->second.Count;
  if (allowed(read)) FChecking[subject] = {read.Checking + 1, now};
  return read;
}

void TkavMemoryThrottleStore::Settle(const String& subject, int64_t now, int64_t since,
                                     bool failed) {
  std::lock_guard guard(FLock);
  auto checking = FChecking.find(subject);
  if (checking != FChecking.end() && --checking->second.Count <= 0) FChecking.erase(checking);
  if (failed) AddLocked(subject, now, since);
}

void TkavMemoryThrottleStore::Clear(const String& subject) {
  std::lock_guard guard(FLock);
  FFailures.erase(subject);
}

std::vector<std::pair<String, TkavFailures>> TkavMemoryThrottleStore::Recent(int64_t since) {
  std::lock_guard guard(FLock);
  std::vector<std::pair<String, TkavFailures>> recent;
  for (const auto& [subject, failures] : FFailures)
    if (failures.Last >= since) recent.emplace_back(subject, failures);
  return recent;
}

TkavSignInThrottle::TkavSignInThrottle()
    : FStore(TkavMemoryThrottleStore::Shared()), FClock(SystemSeconds) {}

int64_t TkavSignInThrottle::Delay(const TkavFailures& failures, int64_t freeFailures, int64_t now) {
  int64_t beyond = failures.Count - freeFailures;
  if (beyond <= 0) return 0;
  int64_t delay = kDelays[std::min<int64_t>(beyond, std::size(kDelays)) - 1];
  return std::max<int64_t>(0, failures.Last + delay - now);
}

int64_t TkavSignInThrottle::WaitFor(const String& subject, int64_t freeFailures, int64_t now) {
  return Delay(FStore->Read(subject, now - kForgetAfter), freeFailures, now);
}

// Attempts being checked count as failures to come: more may join them only while all could
// fail within the free allowance.
bool TkavSignInThrottle::ReserveSubject(const String& subject, int64_t freeFailures, int64_t now,
                                        int64_t& wait) {
  bool through = false;
  TkavAttempts read = FStore->Reserve(
      subject, now, now - kForgetAfter, now - kForgetCheckingAfter, [&](const TkavAttempts& a) {
        through = Delay(a.Failures, freeFailures, now) == 0 &&
                  (a.Checking == 0 || a.Failures.Count + a.Checking <= freeFailures);
        return through;
      });
  wait = Delay(read.Failures, freeFailures, now);
  return through;
}

// The account first: when it must wait, the address's count is only read, so the answer names
// the longer delay. An attempt held back only by others being checked waits for its turn.
TkavSignInThrottle::TReservation TkavSignInThrottle::Reserve(const String& account,
                                                             const String& address,
                                                             const std::function<void()>& pause) {
  return ReserveSubjects({kAccountPrefix + account, kFreeAccountFailures},
                         {address.empty() ? String() : kAddressPrefix + address,
                          kFreeAddressFailures},
                         pause);
}

TkavSignInThrottle::TReservation TkavSignInThrottle::ReserveDevice(
    const String& device, const std::function<void()>& pause) {
  return ReserveSubjects({kDevicePrefix + device, kFreeDeviceFailures}, {}, pause);
}

TkavSignInThrottle::TReservation TkavSignInThrottle::ReserveSubjects(
    const TCounted& first, const TCounted& second, const std::function<void()>& pause) {
  const auto giveUp = std::chrono::steady_clock::now() + kTurnWait;
  for (;;) {
    int64_t now = FClock();
    int64_t wait = 0, secondWait = 0;
    bool through = ReserveSubject(first.Subject, first.FreeFailures, now, wait);
    bool secondThrough = false;
    if (!second.Subject.empty()) {
      if (!through) {
        secondWait = WaitFor(second.Subject, second.FreeFailures, now);
      } else if (!(secondThrough = ReserveSubject(second.Subject, second.FreeFailures, now,
                                                  secondWait))) {
        FStore->Settle(first.Subject, now, now - kForgetAfter, false);
        through = false;
      }
    }
    if (through) {
      TReservation reservation(this);
      reservation.FFirst = first.Subject;
      if (secondThrough) reservation.FSecond = second.Subject;
      return reservation;
    }
    if (wait == 0 && secondWait == 0 && std::chrono::steady_clock::now() < giveUp) {
      if (pause)
        pause();
      else
        std::this_thread::sleep_for(kTurnPoll);
      continue;
    }
    const String& subject = secondWait > wait ? second.Subject : first.Subject;
    int64_t seconds = std::max<int64_t>({wait, secondWait, 1});
    throw EkavSignInThrottled(seconds, subject, now + seconds);
  }
}

TkavSignInThrottle::TReservation::TReservation(TReservation&& other) noexcept
    : FThrottle(std::exchange(other.FThrottle, nullptr)),
      FFirst(std::move(other.FFirst)),
      FSecond(std::move(other.FSecond)) {}

TkavSignInThrottle::TReservation::~TReservation() {
  try {
    Settle(false);
  } catch (...) {
    // The check's own error is the one to report; an unsettled attempt is forgotten in time.
  }
}

void TkavSignInThrottle::TReservation::Settle(bool failed) {
  TkavSignInThrottle* throttle = std::exchange(FThrottle, nullptr);
  if (!throttle) return;
  int64_t now = throttle->FClock();
  throttle->FStore->Settle(FFirst, now, now - kForgetAfter, failed);
  if (!FSecond.empty()) throttle->FStore->Settle(FSecond, now, now - kForgetAfter, failed);
}

// The account's (or the device's) count starts afresh; an address's does not, or one good
// account would clear the way for guesses at every other.
void TkavSignInThrottle::Succeeded(TReservation& reservation) {
  reservation.Settle(false);
  FStore->Clear(reservation.FFirst);
}

namespace {
int64_t FreeFailuresOf(const String& subject) {
  if (subject.starts_with(kAddressPrefix)) return kFreeAddressFailures;
  if (subject.starts_with(kDevicePrefix)) return kFreeDeviceFailures;
  return kFreeAccountFailures;
}
}  // namespace

// Only a failure within the longest delay can still hold its subject back, which keeps the
// read to the last few seconds' failures however many the store keeps.
std::vector<TkavHold> TkavSignInThrottle::Holds() {
  int64_t now = FClock();
  std::vector<TkavHold> holds;
  for (const auto& [subject, failures] : FStore->Recent(now - kDelays[std::size(kDelays) - 1])) {
    // A store may keep the attempts being checked beside the failures: those hold nobody back.
    if (!subject.starts_with(kAccountPrefix) && !subject.starts_with(kAddressPrefix) &&
        !subject.starts_with(kDevicePrefix))
      continue;
    int64_t wait = WaitFor(subject, FreeFailuresOf(subject), now);
    if (wait > 0) holds.push_back({subject, failures.Count, failures.Last, now + wait});
  }
  std::sort(holds.begin(), holds.end(), [](const TkavHold& a, const TkavHold& b) {
    return a.Until != b.Until ? a.Until > b.Until : a.Subject < b.Subject;
  });
  return holds;
}

void TkavSignInThrottle::Release(const String& subject) {
  FStore->Clear(subject);
}

std::pair<String, String> TkavSignInThrottle::DescribeSubject(const String& subject) {
  if (subject.starts_with(kAddressPrefix))
    return {"address", subject.substr(kAddressPrefix.size())};
  if (subject.starts_with(kDevicePrefix)) {
    String device = subject.substr(kDevicePrefix.size());
    return {"device", device.substr(device.find(':') + 1)};
  }
  return {"account", subject.substr(kAccountPrefix.size())};
}

}  // namespace kav
