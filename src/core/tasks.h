// The asynchronous runtime: a small pool of worker threads, and the asynchronous
// lock that long jobs (setup, language switch, command-line search) take.
//
// Threads: the pool's workers are owned by Core (app/core.h), which lives until the
// process ends; its destructor runs what is queued and joins them. The pool is for
// command work that ends by itself: work that blocks on the network or the sound device
// runs on an OwnedThread (core/owned_thread.h) of its own owner instead.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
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

  // Runs `work` on the pool once the lock is ours, releases the lock, then hands what
  // `work` returned to `answer`: the next waiter may start before the answer goes out.
  template <class Work, class Answer>
  void run_then_answer(Work work, Answer answer) {
    lock_then([work = std::move(work), answer = std::move(answer)](Held held) mutable {
      auto outcome = work();
      held.reset();
      answer(std::move(outcome));
    });
  }

  // The same for a caller that waits: blocks the calling thread, which must not be a
  // worker of the pool, until `work` has run, and returns what it returned.
  template <class Work>
  auto run_and_wait(Work work) -> decltype(work()) {
    std::promise<decltype(work())> finished;
    auto outcome = finished.get_future();
    run_then_answer(std::move(work),
                    [&finished](auto result) { finished.set_value(std::move(result)); });
    return outcome.get();
  }
  bool locked() const;

 private:
  void release();
  TaskPool& pool_;
  mutable std::mutex mutex_;
  bool held_ = false;
  std::deque<std::function<void(Held)>> waiters_;
};

}  // namespace lumara
