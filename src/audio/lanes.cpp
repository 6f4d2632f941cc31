#include "audio/lanes.h"

#include <algorithm>

namespace lumara {

using namespace std::chrono_literals;

LaneController::LaneController(LaneLimits limits, std::uint64_t start_bytes,
                               Clock::time_point start)
    : limits_(limits),
      current_(limits.start),
      next_change_(start + kLaneTick),
      previous_bytes_(start_bytes) {}

bool LaneController::tick(std::uint64_t bytes, Clock::time_point now) {
  const double delta = bytes > previous_bytes_ ? static_cast<double>(bytes - previous_bytes_) : 0.0;
  previous_bytes_ = bytes;
  const unsigned before = current_;

  // Retried requests: the connection is struggling, so halve at once and wait.
  const std::uint64_t seen = failures.load();
  if (seen != seen_failures_) {
    seen_failures_ = seen;
    previous_rate_ = delta;
    raised_ = false;
    current_ = std::max(current_ / 2, limits_.min);
    next_change_ = now + 30s;
    return current_ != before;
  }

  // The last tick raised the lanes: keep the raise only if it paid.
  if (raised_) {
    raised_ = false;
    if (delta < 0.97 * previous_rate_) {
      current_ = std::max(current_ - 1, limits_.min);
      next_change_ = now + 30s;
      return current_ != before;
    }
    if (delta < 1.15 * previous_rate_) next_change_ = now + 30s;
  }
  previous_rate_ = delta;

  if (now < next_change_ || delta == 0 || current_ >= limits_.max) return false;
  current_ += 1;
  raised_ = true;
  return true;
}

}  // namespace lumara
