/*
 * Workers take tasks from one FIFO queue guarded by one mutex. AsyncMutex hands its lock on
 * through a token whose deleter calls release, which either clears held_ or posts the next waiter
 * with a fresh token.
 */
#include "core/tasks.h"

namespace lumara {

TaskPool::TaskPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Returns only when stopping with the queue empty, so tasks queued before destruction still
      // run.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock.
    task();
  }
}

void AsyncMutex::lock_then(std::function<void(Held)> then) {
  {
    std::lock_guard lock(mutex_);
    if (held_) {
      waiters_.push_back(std::move(then));
      return;
    }
    held_ = true;
  }
  auto self = shared_from_this();
  Held token(nullptr, [self](void*) { self->release(); });
  pool_.post([then = std::move(then), token]() mutable { then(std::move(token)); });
}

bool AsyncMutex::locked() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void AsyncMutex::release() {
  std::function<void(Held)> next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // held_ stays true while the lock passes straight to the next waiter, so a new lock_then
    // cannot overtake the queue.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  auto self = shared_from_this();
  Held token(nullptr, [self](void*) { self->release(); });
  pool_.post([next = std::move(next), token]() mutable { next(std::move(token)); });
}

}  // namespace lumara
