// A thread with one owner, for work that must not sit in the shared TaskPool: a
// download lane, the player, a decoder. Whatever blocks (a fetch, the sound device)
// belongs on such a thread, never on the pool, so that the pool's short commands and
// the shutdown are not held up behind it.
//
// Threads: the owner (the object that holds the OwnedThread) starts it and stops it;
// the body runs on the new thread and receives a std::stop_token. The body must return
// soon after a stop is requested: it checks the token between bounded pieces of work,
// waits on it (std::condition_variable_any takes a stop_token), and gives blocking
// calls a timeout no longer than its owner's stop deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace lumara {

class OwnedThread {
 public:
  using Body = std::function<void(std::stop_token)>;

  OwnedThread(std::string name, Body body);
  // Requests a stop and joins, however long the body takes.
  ~OwnedThread();
  OwnedThread(const OwnedThread&) = delete;
  OwnedThread& operator=(const OwnedThread&) = delete;

  const std::string& name() const { return name_; }
  void request_stop() { thread_.request_stop(); }
  bool finished() const;

  // Requests a stop and waits at most `deadline` for the body to return. True when it
  // returned (the thread is then joined); false when it overran, which the owner
  // reports: the destructor will still wait for it.
  bool stop_within(std::chrono::milliseconds deadline);

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
  };
  std::string name_;
  std::shared_ptr<Done> done_ = std::make_shared<Done>();
  std::jthread thread_;
};

}  // namespace lumara
