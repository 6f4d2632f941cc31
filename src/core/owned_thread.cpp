/*
 * Runs an OwnedThread body on a named std::jthread and marks its return in a shared Done block, so
 * stop_within can wait with a deadline, which a plain join cannot do.
 */
#include "core/owned_thread.h"

#include <pthread.h>

namespace lumara {

// done_ is declared before thread_, so it exists when the lambda copies it. The label is cut to 15
// bytes because Linux thread names allow 16 bytes including the terminator.
OwnedThread::OwnedThread(std::string name, Body body)
    : name_(std::move(name)),
      thread_([done = done_, body = std::move(body),
               label = name_.substr(0, 15)](std::stop_token stop) {
        pthread_setname_np(pthread_self(), label.c_str());
        body(stop);
        {
          std::lock_guard lock(done->mutex);
          done->finished = true;
        }
        done->changed.notify_all();
      }) {}

OwnedThread::~OwnedThread() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

bool OwnedThread::finished() const {
  std::lock_guard lock(done_->mutex);
  return done_->finished;
}

bool OwnedThread::stop_within(std::chrono::milliseconds deadline) {
  thread_.request_stop();
  std::unique_lock lock(done_->mutex);
  // The predicate covers a body that finished before the wait began. On timeout the thread stays
  // joinable, and the destructor joins it.
  if (!done_->changed.wait_for(lock, deadline, [this] { return done_->finished; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace lumara
