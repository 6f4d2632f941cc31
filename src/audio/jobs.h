// What the recitation downloads share with the rest of the program: the running job
// (its reciter and its thread, whose stop token is the job's stop signal) and the last
// download failure, each behind its own short lock; neither lock is held across a wait.
// Owned by the core's States (one for the process), so the job's thread is stopped and
// joined when the core goes. Every member may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/owned_thread.h"

namespace lumara {

class AudioJobs {
 public:
  // Registers the job of `reciter`, clears the last failure and runs `body` on the job's
  // own thread. False, with nothing started, when a job (for any reciter) already runs.
  // The body calls finish() once the job has ended.
  bool start(const std::string& reciter, OwnedThread::Body body) {
    std::unique_ptr<OwnedThread> previous;  // a finished job's thread, joined outside the lock
    {
      std::lock_guard lock(running_mutex_);
      if (running_) return false;
      running_ = reciter;
      previous = std::move(thread_);
    }
    previous.reset();
    clear_failure();
    std::lock_guard lock(running_mutex_);
    thread_ = std::make_unique<OwnedThread>("download " + reciter, std::move(body));
    return true;
  }
  void finish() {
    std::lock_guard lock(running_mutex_);
    running_.reset();
  }
  // Raises the running job's stop signal; nothing when no job runs.
  void stop() {
    std::lock_guard lock(running_mutex_);
    if (running_ && thread_) thread_->request_stop();
  }
  std::optional<std::string> running() const {
    std::lock_guard lock(running_mutex_);
    return running_;
  }
  bool is_running(std::string_view reciter) const {
    std::lock_guard lock(running_mutex_);
    return running_ && *running_ == reciter;
  }

  // {reciter, code, detail}
  void set_failure(nlohmann::ordered_json failure) {
    std::lock_guard lock(failure_mutex_);
    last_failure_ = std::move(failure);
  }
  void clear_failure() {
    std::lock_guard lock(failure_mutex_);
    last_failure_.reset();
  }
  std::optional<nlohmann::ordered_json> failure() const {
    std::lock_guard lock(failure_mutex_);
    return last_failure_;
  }

 private:
  mutable std::mutex running_mutex_;
  std::optional<std::string> running_;
  mutable std::mutex failure_mutex_;
  std::optional<nlohmann::ordered_json> last_failure_;
  // Last, so that it is stopped and joined before the members its job uses go.
  std::unique_ptr<OwnedThread> thread_;
};

}  // namespace lumara
