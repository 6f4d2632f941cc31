// The retry policy's pure decisions, the patience setting and the back-off wait.
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "http/fetch.h"

namespace lumara {
namespace {

// Counts failures other than transport failures. A fourth such failure makes tries exceed 3, so at
// most three retries follow the first attempt.
constexpr unsigned kMaxTries = 3;

// The 404 is matched as text in the detail, as in "{url}: HTTP 404".
bool retryable(const CoreError& error) {
  return error.code() != ErrorCode::TooLarge &&
         error.detail().find("HTTP 404") == std::string::npos;
}

}  // namespace

std::uint64_t patience_secs() {
  // QURAN_DEBUG only needs to exist; its value, even an empty one, is not read.
  if (std::getenv("QURAN_DEBUG") == nullptr) return kDefaultPatienceSecs;
  const char* raw = std::getenv("QURAN_PATIENCE_SECS");
  if (raw == nullptr) return kDefaultPatienceSecs;
  std::string_view text(raw);
  if (text.starts_with('+')) text.remove_prefix(1);
  // A bare "+" or an empty value falls back to 600.
  if (text.empty()) return kDefaultPatienceSecs;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text such as "30s", or a number too large for 64 bits, falls back to 600. "0" gives
  // no patience at all, so the first transport failure ends the request.
  if (error != std::errc() || end != text.data() + text.size()) return kDefaultPatienceSecs;
  return value;
}

std::chrono::milliseconds backoff(unsigned n) {
  // n=0 gives 400 ms, 1 gives 800, 2 gives 1600, 3 gives 3200 and 4 gives 6400. From n=5 on it is
  // 12800 ms, cut down to 10 s.
  const std::chrono::milliseconds wait(400LL << std::min(n, 5U));
  return std::min(wait, std::chrono::milliseconds(10'000));
}

RetryDecision decide_retry(RetryState& state, const CoreError& error,
                           std::chrono::steady_clock::time_point now, std::uint64_t patience) {
  RetryDecision decision;
  switch (error.code()) {
    case ErrorCode::DownloadStopped:
    case ErrorCode::WriteInterrupted:
      return decision;
    case ErrorCode::Network: {
      // Only the first transport failure of a request starts the clock and puts up the waiting
      // mark, so the mark is announced once.
      if (!state.first_transport_failure) {
        state.first_transport_failure = now;
        if (!state.waiting) {
          state.waiting = true;
          decision.now_waiting = true;
        }
      }
      // Whole seconds since the first lost connection.
      const auto waited = std::max<std::chrono::seconds::rep>(
          0, std::chrono::duration_cast<std::chrono::seconds>(now - *state.first_transport_failure)
                 .count());
      // Example: with patience 600, a failure 599.9 s after the first counts as 599 whole seconds
      // and is retried. One at 600 s ends the request.
      if (static_cast<std::uint64_t>(waited) >= patience) return decision;
      ++state.transport_retries;
      break;
    }
    default:
      ++state.tries;
      if (state.tries > kMaxTries || !retryable(error)) return decision;
      break;
  }
  decision.retry = true;
  // The larger counter sets the wait. A first retry of either kind has a count of 1, so it waits
  // 800 ms.
  decision.wait = backoff(std::max(state.tries, state.transport_retries));
  return decision;
}

bool wait_backoff(const JobLinks& links, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + wait;
  std::mutex lock;
  // Nothing ever notifies this variable: only a stop request wakes the wait early, and the
  // predicate always returns false, so otherwise each wait lasts its full slice.
  std::condition_variable_any wake;
  std::unique_lock held(lock);
  std::stop_token stop = links.stop;
  for (;;) {
    if (stop.stop_requested()) return false;
    const auto now = Clock::now();
    if (now >= until) return true;
    // The waiting state is worked out from time: emitting now and then makes it show.
    if (links.progress != nullptr) links.progress->emit();
    // Each slice lasts at most one second. Example: a 2.5 s wait emits at about 0, 1 and 2 s, then
    // returns true.
    const auto slice = std::min<Clock::duration>(until - now, std::chrono::seconds(1));
    wake.wait_for(held, stop, slice, [] { return false; });
  }
}

}  // namespace lumara
