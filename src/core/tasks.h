// The asynchronous runtime: a small pool of worker threads, and the asynchronous
// lock that long jobs (setup, language switch, command-line search) take.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumara {

class TaskPool {
 public:
  explicit TaskPool(unsigned workers = 4);
  ~TaskPool();  // runs what is queued, then joins the workers
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Any thread may post; the task runs on a worker.
  void post(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// A lock taken by continuation: a waiting job occupies no thread. The holder keeps a
// `Held` token; dropping the last copy of it releases the lock and starts the next
// waiter on the pool.
class AsyncMutex : public std::enable_shared_from_this<AsyncMutex> {
 public:
  using Held = std::shared_ptr<void>;

  explicit AsyncMutex(TaskPool& pool) : pool_(pool) {}

  // Runs `then` on the pool once the lock is ours.
  void lock_then(std::function<void(Held)> then);
  bool locked() const;

 private:
  void release();
  TaskPool& pool_;
  mutable std::mutex mutex_;
  bool held_ = false;
  std::deque<std::function<void(Held)>> waiters_;
};

}  // namespace lumara
