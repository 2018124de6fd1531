// TkavThrottledAudit: which throttled sign-in attempts reach the audit trail. While a subject
// (an account or an address) waits out a delay, its first refused attempt is recorded and the
// others are only counted; once the delay has ended, one entry says how many there were. So a
// flood of attempts adds a few entries per delay, not one each. Each throttle store has one,
// shared by the managers that count their failures there.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TkavThrottledAudit {
 public:
  // The one of the database that `key` names (a file, a server's database), shared by the
  // throttle stores on it for the process's lifetime: sessions come and go, delays outlast them.
  static TkavThrottledAudit& OfDatabase(const String& key);

  struct TEnded {
    String UserName;  // as the window's first attempt gave it
    String ClientAddress;
    int64_t Refused = 0;  // attempts after the first
  };

  // A throttled attempt of `userName` from `clientAddress`, held up by `subject` until
  // `until`: true when it is the first of that delay window and is to be recorded.
  bool Throttled(const String& subject, int64_t until, const String& userName,
                 const String& clientAddress);
  // The windows ended by `now` in which attempts went unrecorded, each handed out once.
  std::vector<TEnded> Ended(int64_t now);

 private:
  struct TWindow {
    int64_t Until = 0;
    TEnded Counted;
  };
  std::mutex FLock;
  std::unordered_map<String, TWindow> FWindows;
};

// "N further attempts refused" ("1 further attempt refused").
String FurtherAttemptsText(int64_t refused);

}  // namespace kav
