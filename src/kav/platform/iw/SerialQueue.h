// Runs tasks one at a time, in the order given: one session's requests never run in parallel,
// and a session cannot queue without bound. A task posted to an idle queue runs in the poster's
// thread; one that had to wait runs on an executor shared with other queues.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace kav {

class TSerialQueue {
 public:
  using TTask = std::function<void()>;
  // Runs a task somewhere (a thread pool, or at once in the caller's thread).
  using TExecutor = std::function<void(TTask)>;

  TSerialQueue(TExecutor executor, size_t capacity);

  // Runs or queues a task; false when `capacity` tasks are already waiting or running.
  bool Post(TTask task);
  // A task is waiting or running.
  bool Busy() const;

 private:
  void RunNext();
  // Drops the task that ran and hands the next, if any, to the executor.
  void FinishTask();

  TExecutor FExecutor;
  size_t FCapacity;
  mutable std::mutex FLock;
  std::deque<TTask> FTasks;  // the front one is running
};

}  // namespace kav
