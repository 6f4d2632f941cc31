// A FetchProgress that remembers what the requests told it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "http/fetch.h"

namespace lumara::testing {

// Keeps counts in atomics because several threads may report through one recorder; the ordered log
// of waiting flags needs the mutex because a vector push is not atomic.
class ProgressRecorder final : public FetchProgress {
 public:
  void add_bytes(std::uint64_t bytes) override { bytes_ += bytes; }
  void add_done(std::uint64_t ayat) override { done_ += ayat; }
  void add_surahs(std::uint64_t files) override { surahs_ += files; }
  void set_waiting(bool on) override {
    std::lock_guard lock(lock_);
    waiting_.push_back(on);
  }
  void emit() override { ++emits_; }

  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t done() const { return done_; }
  std::uint64_t surahs() const { return surahs_; }
  std::uint64_t emits() const { return emits_; }
  // Returns a copy taken under the lock, so a test can read it while requests still report.
  std::vector<bool> waiting_log() const {
    std::lock_guard lock(lock_);
    return waiting_;
  }

 private:
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> surahs_{0};
  std::atomic<std::uint64_t> emits_{0};
  mutable std::mutex lock_;
  std::vector<bool> waiting_;
};

}  // namespace lumara::testing
