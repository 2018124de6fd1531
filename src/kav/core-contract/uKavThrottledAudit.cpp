#include <kav/core-contract/uKavThrottledAudit.h>

namespace kav {

bool TkavThrottledAudit::Throttled(const String& subject, int64_t until, const String& userName,
                                   const String& clientAddress) {
  std::lock_guard guard(FLock);
  auto [it, added] = FWindows.try_emplace(subject);
  TWindow& window = it->second;
  if (!added && window.Until == until) {
    ++window.Counted.Refused;
    return false;
  }
  // An earlier window of the subject has ended, and Ended, asked before every attempt, has
  // handed it out.
  window = TWindow{until, TEnded{userName, clientAddress, 0}};
  return true;
}

std::vector<TkavThrottledAudit::TEnded> TkavThrottledAudit::Ended(int64_t now) {
  std::vector<TEnded> ended;
  std::lock_guard guard(FLock);
  for (auto it = FWindows.begin(); it != FWindows.end();) {
    if (it->second.Until > now) {
      ++it;
      continue;
    }
    if (it->second.Counted.Refused > 0) ended.push_back(std::move(it->second.Counted));
    it = FWindows.erase(it);
  }
  return ended;
}

String FurtherAttemptsText(int64_t refused) {
  return IntToStr(refused) +
         (refused == 1 ? " further attempt refused" : " further attempts refused");
}

}  // namespace kav
