// Throttling of password checks: after repeated failures for an account or from a client
// address, further checks wait a growing delay, and none is made meanwhile. The failures are
// counted in a store: the process's own by default, or a table that every process on the same
// database shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <kav/core-contract/uKavBindary.h>
#include <kav/core-contract/uKavThrottledAudit.h>

namespace kav {

// "Too many attempts. Try again in N seconds."
class EkavSignInThrottled : public EkavSecurityError {
 public:
  explicit EkavSignInThrottled(int64_t seconds, String subject = {}, int64_t until = 0);
  int64_t Seconds() const { return FSeconds; }
  // The store's subject that must wait ("user:NAME" or "address:ADDRESS"), and the second its
  // delay ends: together they name the delay window.
  const String& Subject() const { return FSubject; }
  int64_t Until() const { return FUntil; }

 private:
  int64_t FSeconds;
  String FSubject;
  int64_t FUntil;
};

struct TkavFailures {
  int64_t Count = 0;
  int64_t Last = 0;  // seconds since the epoch
};

// A subject that must wait: its failures, and its delay's start (the last failure) and end.
struct TkavHold {
  String Subject;
  int64_t Failures = 0;
  int64_t Since = 0;
  int64_t Until = 0;
};

class TkavThrottleStore {
 public:
  virtual ~TkavThrottleStore() = default;
  // The failures of `subject`; a count whose last failure is before `since` is forgotten.
  virtual TkavFailures Read(const String& subject, int64_t since) = 0;
  // Counts one more failure at `now`, starting afresh when the last was before `since`.
  virtual void Add(const String& subject, int64_t now, int64_t since) = 0;
  virtual void Clear(const String& subject) = 0;
  // Every subject whose last failure is at or after `since`, with its failures.
  virtual std::vector<std::pair<String, TkavFailures>> Recent(int64_t since) = 0;

  // Which of the attempts refused by this store's delays are recorded: the store's own, unless
  // the store is one of several on the same counts.
  virtual TkavThrottledAudit& ThrottledAttempts() { return FThrottledAttempts; }

 private:
  TkavThrottledAudit FThrottledAttempts;
};

class TkavMemoryThrottleStore : public TkavThrottleStore {
 public:
  // The one store of the process, for managers that were given none.
  static std::shared_ptr<TkavMemoryThrottleStore> Shared();

  TkavFailures Read(const String& subject, int64_t since) override;
  void Add(const String& subject, int64_t now, int64_t since) override;
  void Clear(const String& subject) override;
  std::vector<std::pair<String, TkavFailures>> Recent(int64_t since) override;

 private:
  std::mutex FLock;
  std::unordered_map<String, TkavFailures> FFailures;
};

class TkavSignInThrottle {
 public:
  using TClock = std::function<int64_t()>;  // seconds since the epoch

  TkavSignInThrottle();

  void SetStore(std::shared_ptr<TkavThrottleStore> store) { FStore = std::move(store); }
  void SetClock(TClock clock) { FClock = std::move(clock); }
  int64_t Now() const { return FClock(); }
  TkavThrottledAudit& ThrottledAttempts() { return FStore->ThrottledAttempts(); }

  // Held from Check to Failed or Succeeded: within this process, attempts at one account or from
  // one address take turns, so that tries made at once cannot all pass one check before any of
  // them is counted.
  class TTurn {
   public:
    TTurn(std::recursive_mutex& first, std::recursive_mutex& second);
    TTurn(TTurn&&) = default;

   private:
    std::unique_lock<std::recursive_mutex> FFirst, FSecond;
  };
  [[nodiscard]] static TTurn TakeTurn(const String& account, const String& address);

  // Raises EkavSignInThrottled while the account or the address (when not empty) must wait.
  void Check(const String& account, const String& address);
  void Failed(const String& account, const String& address);
  // The account's count starts afresh; an address's does not, or one good account would
  // clear the way for guesses at every other.
  void Succeeded(const String& account);

  // A sign-in from a device holding a valid cookie for its account (uKavDeviceCookie.h) is
  // counted on that device alone, neither on the account's count nor on the address's, and its
  // success leaves those as they are.
  void CheckDevice(const String& device);
  void DeviceFailed(const String& device);
  void DeviceSucceeded(const String& device);

  // The accounts, addresses and devices that must wait now, the longest wait first.
  std::vector<TkavHold> Holds();
  // Forgets the subject's failures: it may try again at once.
  void Release(const String& subject);
  // The subject's kind ("account", "address" or "device") and its name (for a device, the
  // account its cookie is for).
  static std::pair<String, String> DescribeSubject(const String& subject);

 private:
  int64_t WaitFor(const String& subject, int64_t freeFailures, int64_t now);
  std::vector<String> Subjects(const String& account, const String& address) const;

  std::shared_ptr<TkavThrottleStore> FStore;
  TClock FClock;
};

}  // namespace kav
