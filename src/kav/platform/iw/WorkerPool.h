// A fixed set of threads that run the tasks given to them, in the order given. Sessions' requests
// run here, away from the threads that read and write connections.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kav {

class TWorkerPool {
 public:
  using TTask = std::function<void()>;

  explicit TWorkerPool(int threads);  // at least one
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;
  // Runs what is still queued, the tasks they post included, then joins the threads.
  ~TWorkerPool();

  // From any thread, a pool thread included. A task's exception is logged; the thread goes on.
  void Post(TTask task);

 private:
  void Work();

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TTask> FTasks;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

}  // namespace kav
