// How many files of a download job are fetched at once. The controller probes upward
// while each raise improves the byte rate, takes a raise back when it made things worse,
// and halves at once when requests had to be retried.
//
// Threads: tick() runs on the job's scheduler thread only; `failures` is raised by any
// lane (the retry policy) and read by tick().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace lumara {

struct LaneLimits {
  unsigned min;
  unsigned max;
  unsigned start;
};
inline constexpr LaneLimits kAyahFileLanes{2, 8, 4};
inline constexpr LaneLimits kTimingListLanes{4, 4, 4};
inline constexpr LaneLimits kSurahFileLanes{1, 3, 2};
inline constexpr std::chrono::seconds kLaneTick{4};

class LaneController {
 public:
  using Clock = std::chrono::steady_clock;

  LaneController(LaneLimits limits, std::uint64_t start_bytes, Clock::time_point start);

  unsigned current() const { return current_; }
  const LaneLimits& limits() const { return limits_; }

  // One tick with the job's byte count at `now`; true when `current` changed.
  bool tick(std::uint64_t bytes, Clock::time_point now);

  std::atomic<std::uint64_t> failures{0};

 private:
  LaneLimits limits_;
  unsigned current_;
  Clock::time_point next_change_;
  std::uint64_t previous_bytes_;
  double previous_rate_ = 0;
  std::uint64_t seen_failures_ = 0;
  bool raised_ = false;
};

}  // namespace lumara
