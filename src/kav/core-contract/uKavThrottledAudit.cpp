#include <kav/core-contract/uKavThrottledAudit.h>

#include <map>
#include <memory>

namespace kav {

TkavThrottledAudit& TkavThrottledAudit::OfDatabase(const String& key) {
  static std::mutex lock;
  static std::map<String, std::unique_ptr<TkavThrottledAudit>> databases;
  std::lock_guard guard(lock);
  std::unique_ptr<TkavThrottledAudit>& audit = databases[key];
  if (!audit) audit = std::make_unique<TkavThrottledAudit>();
  return *audit;
}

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
