// A thread with an owner: a body that honours the stop request ends within the owner's
// deadline; one that overruns is reported, and the owner still waits for it.
#include "core/owned_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace lumara {
namespace {

using namespace std::chrono_literals;

TEST(OwnedThread, AWaitingBodyStopsWithinTheDeadline) {
  std::atomic<bool> woke_by_stop = false;
  OwnedThread lane("lane", [&](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // Waits "forever" for work that never comes; the stop request wakes it.
    woke_by_stop = !never.wait_for(lock, stop, 1h, [] { return false; });
  });
  EXPECT_FALSE(lane.finished());
  EXPECT_TRUE(lane.stop_within(2s));
  EXPECT_TRUE(lane.finished());
  EXPECT_TRUE(woke_by_stop);
}

TEST(OwnedThread, ABodyThatEndsByItselfIsFinished) {
  OwnedThread lane("short", [](std::stop_token) {});
  for (int i = 0; i < 200 && !lane.finished(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(lane.finished());
  EXPECT_TRUE(lane.stop_within(0ms));
}

TEST(OwnedThread, AnOverrunIsReportedAndTheOwnerStillWaitsForIt) {
  std::atomic<bool> ended = false;
  std::optional<OwnedThread> lane;
  lane.emplace("slow", [&](std::stop_token) {
    std::this_thread::sleep_for(300ms);  // ignores the stop request
    ended = true;
  });
  EXPECT_FALSE(lane->stop_within(20ms));
  EXPECT_FALSE(lane->finished());
  lane.reset();  // joins
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace lumara
