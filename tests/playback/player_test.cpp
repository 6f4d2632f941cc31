// The player thread with the real engine, on SDL's disk audio driver as the sound device:
// its state query, the events of an item that cannot be played, and the commands once
// the thread is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "audio/catalogue.h"
#include "playback/player.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

using Json = nlohmann::ordered_json;

class PlayerThread : public ::testing::Test {
 protected:
  void SetUp() override {
    events.listen("", [this](const std::string& name, const Json& payload) {
      {
        std::lock_guard lock(mutex);
        seen.push_back(name + " " + payload.dump());
      }
      changed.notify_all();
    });
  }

  // The events seen once `count` have come, waiting at most ten seconds for them.
  std::vector<std::string> events_after(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
    return seen;
  }

  testing::ScratchDir dir;
  testing::ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  testing::ScopedEnv sink{"SDL_DISKAUDIOFILE", (dir.path() / "out.raw").c_str()};
  Events events;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;
};

constexpr const char* kIdle =
    R"({"index":0,"count":0,"playing":false,"loading":false,"ended":false,"idle":true})";

TEST_F(PlayerThread, AFreshPlayerIsIdle) {
  Player player(events, dir.path());
  auto state = player.state();
  ASSERT_TRUE(state) << state.error().detail();
  EXPECT_EQ(state->dump(), kIdle);
}

TEST_F(PlayerThread, AnItemThatCannotBePlayedIsReportedAsAnEvent) {
  const std::string id = reciter_catalogue().front().id;
  struct Case {
    const char* name;
    std::string reciter;
    std::filesystem::path audio_dir;
    std::string error;
  };
  const Case cases[] = {
      {"no file on disk", id, dir.path() / "audio",
       R"({"code":"not_downloaded","detail":"NotDownloaded: 2:1"})"},
      {"no data folder at start-up", id, std::filesystem::path(),
       R"({"code":"not_downloaded","detail":"NotDownloaded: 2:1"})"},
      {"no reciter chosen", "", dir.path() / "audio",
       R"({"code":"unknown_reciter","detail":"UnknownReciter: no reciter chosen"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      seen.clear();
    }
    Player player(events, c.audio_dir);
    ASSERT_TRUE(player.set_reciter(c.reciter));
    ASSERT_TRUE(player.set_queue({{2, 1, false}, {2, 2, false}}, 0, false, false));
    const auto got = events_after(3);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(
        got[0],
        std::string("player://state ") +
            R"({"index":0,"count":2,"playing":true,"loading":true,"ended":false,"idle":false})");
    EXPECT_EQ(got[1], "player://error " + c.error);
    EXPECT_EQ(
        got[2],
        std::string("player://state ") +
            R"({"index":0,"count":2,"playing":false,"loading":false,"ended":false,"idle":false})");
    // The queue stays for a later play.
    auto state = player.state();
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["count"], 2);
  }
}

TEST_F(PlayerThread, CommandsFailOnceTheThreadIsGone) {
  Player player(events, dir.path());
  player.close();
  const std::vector<std::pair<const char*, Result<void>>> sent = {
      {"set_reciter", player.set_reciter("x")},
      {"set_queue", player.set_queue({{1, 1, false}}, 0, false, false)},
      {"play", player.play()},
      {"pause", player.pause()},
      {"stop", player.stop()},
      {"next", player.next()},
      {"previous", player.previous()},
  };
  for (const auto& [name, outcome] : sent) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().to_json().dump(), R"({"code":"io","detail":"player gone"})");
  }
  auto state = player.state();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().to_json().dump(), R"({"code":"io","detail":"player gone"})");
}

}  // namespace
}  // namespace lumara
