// Runs tasks one at a time, in the order given, on an executor shared with other queues: one
// session's requests never run in parallel, and a session cannot queue without bound.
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

  // Queues a task; false when `capacity` tasks are already waiting or running.
  bool Post(TTask task);
  // A task is waiting or running.
  bool Busy() const;

 private:
  void RunNext();

  TExecutor FExecutor;
  size_t FCapacity;
  mutable std::mutex FLock;
  std::deque<TTask> FTasks;  // the front one is running
};

}  // namespace kav
