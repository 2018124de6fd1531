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

struct TkavAttempts {
  TkavFailures Failures;
  int64_t Checking = 0;  // let through and not yet settled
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
  // One step for every process on the store: reads the failures of `subject` (forgotten before
  // `since`) and how many attempts at it are being checked (forgotten when the latest began
  // before `staleBefore`, as a process that stopped during a check leaves them) and, when
  // `allowed` lets this attempt through, counts it among those being checked. Returns what was
  // read.
  virtual TkavAttempts Reserve(const String& subject, int64_t now, int64_t since,
                               int64_t staleBefore,
                               const std::function<bool(const TkavAttempts&)>& allowed) = 0;
  // An attempt that Reserve let through was checked: it is no longer being checked, and counts
  // as a failure at `now` when `failed`.
  virtual void Settle(const String& subject, int64_t now, int64_t since, bool failed) = 0;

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
  TkavAttempts Reserve(const String& subject, int64_t now, int64_t since, int64_t staleBefore,
                       const std::function<bool(const TkavAttempts&)>& allowed) override;
  void Settle(const String& subject, int64_t now, int64_t since, bool failed) override;

 private:
  void AddLocked(const String& subject, int64_t now, int64_t since);

  std::mutex FLock;
  std::unordered_map<String, TkavFailures> FFailures;
  std::unordered_map<String, TkavFailures> FChecking;  // Count: how many; Last: the latest
};

class TkavSignInThrottle {
 public:
  using TClock = std::function<int64_t()>;  // seconds since the epoch

  TkavSignInThrottle();

  void SetStore(std::shared_ptr<TkavThrottleStore> store) { FStore = std::move(store); }
  void SetClock(TClock clock) { FClock = std::move(clock); }
  int64_t Now() const { return FClock(); }
  TkavThrottledAudit& ThrottledAttempts() { return FStore->ThrottledAttempts(); }

  // An attempt let through to its password check, until it is settled: as Failed or Succeeded
  // say, or as neither when it is dropped unsettled (the check raised).
  class TReservation {
   public:
    TReservation(TReservation&& other) noexcept;
    TReservation& operator=(TReservation&&) = delete;
    ~TReservation();

   private:
    friend class TkavSignInThrottle;
    explicit TReservation(TkavSignInThrottle* throttle) : FThrottle(throttle) {}
    void Settle(bool failed);

    TkavSignInThrottle* FThrottle;
    String FFirst;   // the account's or the device's subject
    String FSecond;  // the address's, when it was reserved too
  };
  // Raises EkavSignInThrottled while the account or the address (when not empty) must wait;
  // otherwise lets the attempt through to its check. The read and the reservation are one step
  // for every process on the store, and attempts being checked count as failures to come: so
  // many may be checked at once as could all fail without passing the free allowance, beyond it
  // one at a time (a further attempt waits for its turn, briefly). Tries made at once, in this
  // process or another, so cannot pass one count together, and nothing is held during a check.
  // `pause` waits a moment between looks (by default in place; the manager's leaves any lock
  // the sessions share, which the checks under way need to finish).
  [[nodiscard]] TReservation Reserve(const String& account, const String& address,
                                     const std::function<void()>& pause = {});
  // A sign-in from a device holding a valid cookie for its account (uKavDeviceCookie.h) is
  // counted on that device alone, neither on the account's count nor on the address's, and its
  // success leaves those as they are.
  [[nodiscard]] TReservation ReserveDevice(const String& device,
                                           const std::function<void()>& pause = {});
  void Failed(TReservation& reservation) { reservation.Settle(true); }
  // The account's (or the device's) count starts afresh; the address's stays.
  void Succeeded(TReservation& reservation);

  // The accounts, addresses and devices that must wait now, the longest wait first.
  std::vector<TkavHold> Holds();
  // Forgets the subject's failures: it may try again at once.
  void Release(const String& subject);
  // The subject's kind ("account", "address" or "device") and its name (for a device, the
  // account its cookie is for).
  static std::pair<String, String> DescribeSubject(const String& subject);

 private:
  int64_t WaitFor(const String& subject, int64_t freeFailures, int64_t now);
  // How long failures make the next attempt wait at `now`.
  static int64_t Delay(const TkavFailures& failures, int64_t freeFailures, int64_t now);
  // Whether the subject let the attempt through; `wait`: the seconds its failures ask for.
  bool ReserveSubject(const String& subject, int64_t freeFailures, int64_t now, int64_t& wait);
  struct TCounted {
    String Subject;  // empty: none
    int64_t FreeFailures = 0;
  };
  TReservation ReserveSubjects(const TCounted& first, const TCounted& second,
                               const std::function<void()>& pause);

  std::shared_ptr<TkavThrottleStore> FStore;
  TClock FClock;
};

}  // namespace kav
