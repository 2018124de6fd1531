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

class TkavThrottleStore {
 public:
  virtual ~TkavThrottleStore() = default;
  // The failures of `subject`; a count whose last failure is before `since` is forgotten.
  virtual TkavFailures Read(const String& subject, int64_t since) = 0;
  // Counts one more failure at `now`, starting afresh when the last was before `since`.
  virtual void Add(const String& subject, int64_t now, int64_t since) = 0;
  virtual void Clear(const String& subject) = 0;
  // Reads the failures of `subject` (forgotten before `since`) and, when `allowed` says they
  // let one more attempt through, counts it as a failure at `now`: one step for every process
  // on the store, so that attempts made at once cannot all pass on one count. Returns what was
  // read.
  virtual TkavFailures Reserve(const String& subject, int64_t now, int64_t since,
                               const std::function<bool(const TkavFailures&)>& allowed) = 0;
  // Takes back a failure that Reserve counted at `now`, `before` being what it read; a later
  // failure stays counted.
  virtual void Withdraw(const String& subject, int64_t now, const TkavFailures& before) = 0;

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
  TkavFailures Reserve(const String& subject, int64_t now, int64_t since,
                       const std::function<bool(const TkavFailures&)>& allowed) override;
  void Withdraw(const String& subject, int64_t now, const TkavFailures& before) override;

 private:
  void AddLocked(const String& subject, int64_t now, int64_t since);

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

  // An attempt counted as failed until Succeeded takes it back.
  class TReservation {
   private:
    friend class TkavSignInThrottle;
    String FAccount, FAddress;
    int64_t FAt = 0;
    TkavFailures FAddressBefore;
  };
  // Raises EkavSignInThrottled while the account or the address (when not empty) must wait;
  // otherwise counts the attempt as a failure of both before the password is checked, so that
  // tries made at once, in this process or another on the same store, cannot all pass one
  // check before any of them is counted. Nothing holds up other attempts meanwhile.
  [[nodiscard]] TReservation Reserve(const String& account, const String& address);
  // The account's count starts afresh, and the address's reserved failure is taken back.
  void Succeeded(const TReservation& reservation);

  // Raises EkavSignInThrottled while the account or the address (when not empty) must wait.
  void Check(const String& account, const String& address);
  void Failed(const String& account, const String& address);
  // The account's count starts afresh; an address's does not, or one good account would
  // clear the way for guesses at every other.
  void Succeeded(const String& account);

 private:
  int64_t WaitFor(const String& subject, int64_t freeFailures, int64_t now);
  // How long failures make the next attempt wait at `now`.
  static int64_t Delay(const TkavFailures& failures, int64_t freeFailures, int64_t now);
  TkavFailures ReserveSubject(const String& subject, int64_t freeFailures, int64_t now);
  std::vector<String> Subjects(const String& account, const String& address) const;

  std::shared_ptr<TkavThrottleStore> FStore;
  TClock FClock;
};

}  // namespace kav
