#include "audio/lanes.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/download.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;
using Clock = LaneController::Clock;

// Ticks every 4 s with the given byte growth per tick; returns the lanes after each tick.
std::vector<unsigned> run(LaneController& lanes, const std::vector<std::uint64_t>& per_tick,
                          Clock::time_point start) {
  std::vector<unsigned> seen;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < per_tick.size(); ++i) {
    bytes += per_tick[i];
    lanes.tick(bytes, start + kLaneTick * static_cast<int>(i + 1));
    seen.push_back(lanes.current());
  }
  return seen;
}

TEST(LaneController, ProbesUpWhileEachRaisePaysAndTakesBackARaiseThatHurts) {
  const auto start = Clock::now();
  struct Case {
    const char* name;
    std::vector<std::uint64_t> per_tick;
    std::vector<unsigned> lanes;
  };
  const Case cases[] = {
      // Bytes arrive: 4 -> 5; the raise improved the rate by 20 %: 5 -> 6; then +10 %:
      // kept, but the next change waits 30 s: from the tick at 12 s to the one at 44 s.
      {"steady gains",
       {100, 120, 132, 132, 132, 132, 132, 132, 132, 132, 132},
       {5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7}},
      // The raise lowered the rate below 97 %: taken back to 4, and 30 s of calm.
      {"raise that hurts",
       {100, 90, 90, 90, 90, 90, 90, 90, 90, 90},
       {5, 4, 4, 4, 4, 4, 4, 4, 4, 5}},
      // Nothing arrives: never raised.
      {"no bytes", {0, 0, 0}, {4, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LaneController lanes(kAyahFileLanes, 0, start);
    EXPECT_EQ(run(lanes, c.per_tick, start), c.lanes);
  }
}

TEST(LaneController, NeverAboveItsMaximum) {
  const auto start = Clock::now();
  LaneController lanes(kAyahFileLanes, 0, start);
  std::vector<std::uint64_t> growing;
  for (std::uint64_t rate = 100; growing.size() < 12; rate = rate * 2) growing.push_back(rate);
  const auto seen = run(lanes, growing, start);
  EXPECT_EQ(seen.back(), 8u);
  for (auto n : seen) EXPECT_LE(n, 8u);
}

TEST(LaneController, RetriedFailuresHalveAtTheNextTickDownToTheMinimum) {
  const auto start = Clock::now();
  struct Case {
    LaneLimits limits;
    unsigned after;
  };
  for (const auto& c :
       {Case{kAyahFileLanes, 2}, Case{kSurahFileLanes, 1}, Case{kTimingListLanes, 4}}) {
    LaneController lanes(c.limits, 0, start);
    lanes.failures += 3;
    EXPECT_EQ(lanes.tick(1000, start + kLaneTick), c.limits.start != c.after);
    EXPECT_EQ(lanes.current(), c.after);
  }
  // 8 lanes halve to 4, then 2, never below.
  LaneController lanes({2, 8, 8}, 0, start);
  for (unsigned expected : {4u, 2u, 2u}) {
    lanes.failures += 1;
    lanes.tick(0, start + kLaneTick);
    EXPECT_EQ(lanes.current(), expected);
  }
}

TEST(ProgressReporter, WaitingShowsAfterMoreThanTwoWholeSeconds) {
  const auto t = Clock::now();
  EXPECT_FALSE(waiting_shown(std::nullopt, t));
  EXPECT_FALSE(waiting_shown(t, t + 2999ms));
  EXPECT_TRUE(waiting_shown(t, t + 3s));
}

TEST(ProgressReporter, EventsInOrderOfKeysAndWaitingCountsRequests) {
  std::vector<nlohmann::ordered_json> events;
  ProgressReporter reporter("husary", 6236, 100, 0, 5000, 4,
                            [&](const nlohmann::ordered_json& e) { events.push_back(e); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(),
            R"({"reciter":"husary","done":100,"total":6236,"surahs":0,"bytes":5000,)"
            R"("state":"downloading","lanes":4,"waiting":false})");
  reporter.add_done(2);
  reporter.add_bytes(10);  // within 500 ms of the first event: not emitted
  EXPECT_EQ(events.size(), 1u);
  reporter.set_waiting(true);
  reporter.set_waiting(true);
  reporter.set_waiting(false);
  EXPECT_EQ(events.size(), 4u);
  // One request still waits: three seconds later the flag shows.
  EXPECT_TRUE(reporter.payload(Clock::now() + 3s)["waiting"]);
  reporter.set_waiting(false);
  reporter.set_waiting(false);  // never below zero
  EXPECT_FALSE(reporter.payload(Clock::now() + 3s)["waiting"]);
  EXPECT_EQ(events.back()["done"], 102);
  EXPECT_EQ(events.back()["bytes"], 5010);
}

TEST(ProgressReporter, FinalEvent) {
  EXPECT_EQ(final_progress("x", "stopped", 0).dump(),
            R"({"reciter":"x","done":0,"total":6236,"surahs":0,"bytes":0,)"
            R"("state":"stopped","lanes":0,"waiting":false})");
}

}  // namespace
}  // namespace lumara
