#include <kav/platform/iw/WorkerPool.h>

#include <algorithm>
#include <exception>

#include <kav/platform/iw/IWLog.h>

namespace kav {

TWorkerPool::TWorkerPool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) FThreads.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard guard(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

void TWorkerPool::Post(TTask task) {
  {
    std::lock_guard guard(FLock);
    FTasks.push_back(std::move(task));
  }
  FWake.notify_one();
}

void TWorkerPool::Work() {
  for (;;) {
    TTask task;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return FStopping || !FTasks.empty(); });
      if (FTasks.empty()) return;
      task = std::move(FTasks.front());
      FTasks.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      TIWLog::Error(String("a task of the worker pool failed: ") + e.what());
    } catch (...) {
      TIWLog::Error("a task of the worker pool failed with an unknown exception");
    }
  }
}

}  // namespace kav
