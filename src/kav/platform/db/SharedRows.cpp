#include <kav/platform/db/SharedRows.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace kav {

namespace {
struct TRegistry {
  std::mutex Lock;
  std::unordered_map<String, std::weak_ptr<const TRowSet>> Sets;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// Keys of sets nobody holds any more would pile up with every write.
void ForgetReleased(TRegistry& registry) {
  std::erase_if(registry.Sets, [](const auto& entry) { return entry.second.expired(); });
}
}  // namespace

void AppendSharingKeyPart(String& key, std::string_view part) {
  key += IntToStr(static_cast<int64_t>(part.size())) + ':';
  key += part;
}

std::shared_ptr<const TRowSet> FindSharedRows(const String& key) {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  auto found = registry.Sets.find(key);
  return found == registry.Sets.end() ? nullptr : found->second.lock();
}

void PublishSharedRows(const String& key, const std::shared_ptr<const TRowSet>& rows) {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  ForgetReleased(registry);
  registry.Sets[key] = rows;
}

// Under the lock nobody can take the set from the registry, so a holder count of one means it
// is the caller's alone.
std::shared_ptr<TRowSet> WithdrawSharedRows(const String& key,
                                            std::shared_ptr<const TRowSet>& rows) {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  if (rows.use_count() != 1) return nullptr;
  // Reads of other holders that have just let go happen before the changes to come.
  std::atomic_thread_fence(std::memory_order_acquire);
  auto found = registry.Sets.find(key);
  if (found != registry.Sets.end() && found->second.lock() == rows) registry.Sets.erase(found);
  // Alone and out of the registry: nothing else can see the set change.
  auto own = std::const_pointer_cast<TRowSet>(rows);
  rows.reset();
  return own;
}

}  // namespace kav
