// Runs tasks one at a time, in the order given: one session's requests never run in parallel,
// and a session cannot queue without bound. Every task runs on the executor, which other queues
// share: the poster (a thread that reads connections) never waits for it.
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

  // Hands a task to the executor, or queues it behind the one running; false when `capacity`
  // tasks are already waiting or running.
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
