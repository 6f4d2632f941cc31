// The retry policy: its pure decisions, the back-off, the patience setting, and
// with_retries driving attempts that fail in chosen ways.
#include <gtest/gtest.h>

#include <thread>

#include "http/fetch.h"
#include "progress_recorder.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ScopedEnv;

// Shaped like a transport failure: a Network code carrying the URL and a reason.
CoreError network() {
  return CoreError::coded(ErrorCode::Network, "http://h/a.mp3: Couldn't connect to server");
}
// The same "URL: HTTP code" download error that fetch_limited produces for a bad status.
CoreError status(int code) {
  return CoreError::download("http://h/a.mp3: HTTP " + std::to_string(code));
}

TEST(Backoff, DoublesFrom800MsAndStopsAt10Seconds) {
  // backoff(n) is 400 ms doubled n times and capped at 10 s: n = 4 gives 6400 ms, while n = 5
  // would give 12800 ms and is cut to 10 s, as is every larger n.
  const std::pair<unsigned, std::chrono::milliseconds> cases[] = {
      {0, 400ms}, {1, 800ms}, {2, 1600ms}, {3, 3200ms}, {4, 6400ms}, {5, 10s}, {9, 10s}, {200, 10s},
  };
  for (const auto& [n, wait] : cases) EXPECT_EQ(backoff(n), wait) << n;
}

// One row: a failure at a moment (seconds after the start), and what the policy says.
struct Step {
  CoreError error;
  // Seconds after the sequence's start at which the failure happens.
  int at_secs;
  // retry, wait and now_waiting are the expected decision; wait is checked only when retry is
  // true.
  bool retry;
  std::chrono::milliseconds wait;
  // True when this decision is the one that marks the request waiting; the first lost connection
  // does, and later ones do not.
  bool now_waiting;
};

struct Sequence {
  const char* name;
  // Seconds allowed since the first lost connection before giving up.
  std::uint64_t patience;
  std::vector<Step> steps;
};

TEST(DecideRetry, FollowsThePolicyForEachKindOfFailure) {
  // A trace of "the larger of the two counts": two 503s make tries 2 (waits of 800 and 1600 ms);
  // the first network failure makes the transport count 1, the max stays 2, so 1600 again; the
  // third makes it 3, giving 3200; a 500 makes tries 3, still 3200; a fourth status failure
  // exceeds three tries and ends it.
  const Sequence sequences[] = {
      {"503 is retried three times, then given up",
       600,
       {{status(503), 0, true, 800ms, false},
        {status(503), 1, true, 1600ms, false},
        {status(503), 3, true, 3200ms, false},
        {status(503), 6, false, 0ms, false}}},
      {"404 is not retried", 600, {{status(404), 0, false, 0ms, false}}},
      {"too_large is not retried",
       600,
       {{CoreError::coded(ErrorCode::TooLarge, "http://h/a.mp3"), 0, false, 0ms, false}}},
      {"not_mp3 is retried like any other failure",
       600,
       {{CoreError::coded(ErrorCode::NotMp3, "http://h/a.mp3"), 0, true, 800ms, false}}},
      {"a stop is never retried",
       600,
       {{CoreError::coded(ErrorCode::DownloadStopped, ""), 0, false, 0ms, false}}},
      {"an interrupted write is never retried",
       600,
       {{CoreError::coded(ErrorCode::WriteInterrupted, ""), 0, false, 0ms, false}}},
      {"lost connections are retried within the patience, marking the request waiting once",
       600,
       {{network(), 0, true, 800ms, true},
        {network(), 1, true, 1600ms, false},
        {network(), 300, true, 3200ms, false},
        {network(), 599, true, 6400ms, false},
        {network(), 600, false, 0ms, false}}},
      {"back-off keeps growing to 10 s while the connection stays down",
       600,
       {{network(), 0, true, 800ms, true},
        {network(), 1, true, 1600ms, false},
        {network(), 2, true, 3200ms, false},
        {network(), 5, true, 6400ms, false},
        {network(), 11, true, 10s, false},
        {network(), 21, true, 10s, false}}},
      {"no patience: the first lost connection gives up, still marked waiting",
       0,
       {{network(), 0, false, 0ms, true}}},
      {"the back-off follows the larger of the two counts",
       600,
       {{status(503), 0, true, 800ms, false},
        {status(503), 1, true, 1600ms, false},
        {network(), 3, true, 1600ms, true},
        {network(), 5, true, 1600ms, false},
        {network(), 9, true, 3200ms, false},
        {status(500), 16, true, 3200ms, false},
        {status(500), 23, false, 0ms, false}}},
  };
  for (const auto& sequence : sequences) {
    // A fresh RetryState per sequence; within a sequence each decision updates the same state.
    RetryState state;
    const auto start = Clock::now();
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      const RetryDecision decision = decide_retry(
          state, step.error, start + std::chrono::seconds(step.at_secs), sequence.patience);
      SCOPED_TRACE(std::string(sequence.name) + ", step " + std::to_string(i));
      EXPECT_EQ(decision.retry, step.retry);
      if (step.retry) {
        EXPECT_EQ(decision.wait, step.wait);
      }
      EXPECT_EQ(decision.now_waiting, step.now_waiting);
    }
  }
}

TEST(DecideRetry, RemembersTheFirstLostConnection) {
  RetryState state;
  const auto start = Clock::now();
  // A status failure counts only in tries and sets no transport time.
  decide_retry(state, status(503), start, 600);
  EXPECT_FALSE(state.first_transport_failure);
  decide_retry(state, network(), start + 2s, 600);
  decide_retry(state, network(), start + 5s, 600);
  ASSERT_TRUE(state.first_transport_failure);
  // The first lost connection's time stays, while later ones only add to transport_retries.
  EXPECT_EQ(*state.first_transport_failure, start + 2s);
  EXPECT_TRUE(state.waiting);
  EXPECT_EQ(state.tries, 1u);
  EXPECT_EQ(state.transport_retries, 2u);
}

TEST(PatienceSecs, ReadsTheSettingOnlyInDebugMode) {
  struct Case {
    const char* debug;
    const char* patience;
    std::uint64_t expected;
  };
  // Debug mode is on whenever QURAN_DEBUG is set, even to an empty string. The patience must be
  // decimal digits with an optional leading +; an empty value, a lone +, a minus sign, a space, a
  // unit or a value overflowing 64 bits falls back to 600.
  const Case cases[] = {
      {nullptr, nullptr, 600}, {nullptr, "5", 600},
      {"1", nullptr, 600},     {"", "5", 5},
      {"1", "5", 5},           {"1", "+5", 5},
      {"1", "0", 0},           {"1", "abc", 600},
      {"1", "", 600},          {"1", "+", 600},
      {"1", "-5", 600},        {"1", " 5", 600},
      {"1", "5s", 600},        {"1", "99999999999999999999999", 600},
  };
  for (const auto& c : cases) {
    // Both variables hold only for one pass of the loop; a null value means unset, as the failure
    // message shows.
    ScopedEnv debug("QURAN_DEBUG", c.debug);
    ScopedEnv patience("QURAN_PATIENCE_SECS", c.patience);
    EXPECT_EQ(patience_secs(), c.expected)
        << (c.debug ? c.debug : "(unset)") << " / " << (c.patience ? c.patience : "(unset)");
  }
}

TEST(WithRetries, GivesUpOnALostConnectionAfterThePatienceAndTakesBackItsWaitingMark) {
  ScopedEnv debug("QURAN_DEBUG", "1");
  // Patience 0 in debug mode, so the first lost connection is given up at once.
  ScopedEnv patience("QURAN_PATIENCE_SECS", "0");
  testing::ProgressRecorder progress;
  std::atomic<std::uint64_t> failures{0};
  JobLinks links{&progress, &failures, {}};
  int attempts = 0;
  auto result = with_retries(links, [&]() -> Result<int> {
    ++attempts;
    return fail(network());
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::Network);
  EXPECT_EQ(attempts, 1);
  // A lost connection that is given up is not counted as a failure, and the waiting mark set for
  // it is taken back: true, then false.
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(progress.waiting_log(), (std::vector<bool>{true, false}));
}

TEST(WithRetries, RetriesAfterALostConnectionAndClearsTheWaitingMarkOnSuccess) {
  testing::ProgressRecorder progress;
  std::atomic<std::uint64_t> failures{0};
  JobLinks links{&progress, &failures, {}};
  int attempts = 0;
  const auto start = Clock::now();
  auto result = with_retries(links, [&]() -> Result<int> {
    if (++attempts == 1) return fail(network());
    return 7;
  });
  ASSERT_TRUE(result) << result.error().detail();
  EXPECT_EQ(*result, 7);
  EXPECT_EQ(attempts, 2);
  // The one retry waited the first back-off, 800 ms.
  EXPECT_GE(Clock::now() - start, 800ms);
  // The retried lost connection counts once in failures.
  EXPECT_EQ(failures, 1u);
  EXPECT_EQ(progress.waiting_log(), (std::vector<bool>{true, false}));
  EXPECT_GE(progress.emits(), 1u);  // the waiting state shows during the back-off
}

TEST(WithRetries, NotFoundIsNeitherRetriedNorCountedAsALaneFailure) {
  testing::ProgressRecorder progress;
  std::atomic<std::uint64_t> failures{0};
  int attempts = 0;
  auto result = with_retries(JobLinks{&progress, &failures, {}}, [&]() -> Result<void> {
    ++attempts;
    return fail(status(404));
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), status(404));
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(failures, 0u);
  // A 404 never marks the request waiting.
  EXPECT_TRUE(progress.waiting_log().empty());
}

TEST(WithRetries, AStopDuringTheBackOffEndsAtOnce) {
  std::stop_source stop;
  std::atomic<std::uint64_t> failures{0};
  int attempts = 0;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  const auto start = Clock::now();
  // No progress recorder here; the stop token is the third link.
  auto result = with_retries(JobLinks{nullptr, &failures, stop.get_token()}, [&]() -> Result<void> {
    ++attempts;
    return fail(status(503));
  });
  const auto took = Clock::now() - start;
  ASSERT_FALSE(result);
  // The stop wins over the 503: the error becomes DownloadStopped with an empty message.
  EXPECT_EQ(result.error().code(), ErrorCode::DownloadStopped);
  EXPECT_EQ(result.error().message(), "");
  EXPECT_EQ(attempts, 1);
  // The 503 was counted as a failure when the retry was decided, before the wait was cut short.
  EXPECT_EQ(failures, 1u);
  EXPECT_LT(took, 600ms);  // the back-off was 800 ms
}

}  // namespace
}  // namespace lumara
