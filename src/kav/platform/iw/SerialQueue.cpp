#include <kav/platform/iw/SerialQueue.h>

namespace kav {

TSerialQueue::TSerialQueue(TExecutor executor, size_t capacity)
    : FExecutor(std::move(executor)), FCapacity(capacity) {}

bool TSerialQueue::Post(TTask task) {
  bool start;
  {
    std::lock_guard guard(FLock);
    if (FTasks.size() >= FCapacity) return false;
    FTasks.push_back(std::move(task));
    start = FTasks.size() == 1;
  }
  if (start) FExecutor([this] { RunNext(); });
  return true;
}

bool TSerialQueue::Busy() const {
  std::lock_guard guard(FLock);
  return !FTasks.empty();
}

// A task that throws still gives up its place: the session's later requests would otherwise
// wait behind it for ever. Its error goes on to whoever ran it.
void TSerialQueue::RunNext() {
  TTask task;
  {
    std::lock_guard guard(FLock);
    task = FTasks.front();
  }
  try {
    task();
  } catch (...) {
    FinishTask();
    throw;
  }
  FinishTask();
}

void TSerialQueue::FinishTask() {
  bool more;
  {
    std::lock_guard guard(FLock);
    FTasks.pop_front();
    more = !FTasks.empty();
  }
  if (more) FExecutor([this] { RunNext(); });
}

}  // namespace kav
