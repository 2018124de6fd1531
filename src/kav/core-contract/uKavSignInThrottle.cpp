#include <kav/core-contract/uKavSignInThrottle.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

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
  if (FFailures.size() >= kMemoryPruneSize)
    std::erase_if(FFailures, [since](const auto& entry) { return entry.second.Last < since; });
  TkavFailures& failures = FFailures[subject];
  failures.Count = failures.Last < since ? 1 : failures.Count + 1;
  failures.Last = now;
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

std::vector<String> TkavSignInThrottle::Subjects(const String& account,
                                                 const String& address) const {
  std::vector<String> subjects{kAccountPrefix + account};
  if (!address.empty()) subjects.push_back(kAddressPrefix + address);
  return subjects;
}

int64_t TkavSignInThrottle::WaitFor(const String& subject, int64_t freeFailures, int64_t now) {
  TkavFailures failures = FStore->Read(subject, now - kForgetAfter);
  int64_t beyond = failures.Count - freeFailures;
  if (beyond <= 0) return 0;
  int64_t delay = kDelays[std::min<int64_t>(beyond, std::size(kDelays)) - 1];
  return std::max<int64_t>(0, failures.Last + delay - now);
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

TkavSignInThrottle::TTurn::TTurn(std::recursive_mutex& first, std::recursive_mutex& second)
    : FFirst(first) {
  if (&second != &first) FSecond = std::unique_lock(second);
}

// Striped: a lock per subject would have to be made and forgotten; two subjects that share a
// stripe only wait for each other's turn. Recursive, since a hook run inside a sign-in may sign
// in again on the same thread, which races with nothing.
TkavSignInThrottle::TTurn TkavSignInThrottle::TakeTurn(const String& account,
                                                       const String& address) {
  static std::array<std::recursive_mutex, 64> stripes;
  auto stripe = [](const String& subject) { return std::hash<String>{}(subject) % stripes.size(); };
  size_t a = stripe(kAccountPrefix + account);
  size_t b = address.empty() ? a : stripe(kAddressPrefix + address);
  // Always the lower stripe first, so that two attempts never hold one each.
  return TTurn(stripes[std::min(a, b)], stripes[std::max(a, b)]);
}

void TkavSignInThrottle::Succeeded(const String& account) {
  FStore->Clear(kAccountPrefix + account);
}

void TkavSignInThrottle::CheckDevice(const String& device) {
  int64_t now = FClock();
  String subject = kDevicePrefix + device;
  if (int64_t wait = WaitFor(subject, kFreeDeviceFailures, now); wait > 0)
    throw EkavSignInThrottled(wait, subject, now + wait);
}

void TkavSignInThrottle::DeviceFailed(const String& device) {
  int64_t now = FClock();
  FStore->Add(kDevicePrefix + device, now, now - kForgetAfter);
}

void TkavSignInThrottle::DeviceSucceeded(const String& device) {
  FStore->Clear(kDevicePrefix + device);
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
