// The player thread with the real engine, on SDL's disk audio driver as the sound device:
// a queue played to its end (an intro as the reciter's 1:1, then ayat that follow without
// a gap), its state query, the events of an item that cannot be played, and the commands
// once the thread is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/catalogue.h"
#include "playback/engine.h"
#include "playback/player.h"
#include "playback/sound_files.h"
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

TEST_F(PlayerThread, AQueueIsPlayedToItsEndWithoutGapsAndTheIntroSoundsAsOneOne) {
  // A per-ayah reciter with three ayat of surah 1 on disk, each a tone of its own.
  const Reciter& reciter = reciter_catalogue().front();
  const auto folder = dir.path() / "audio" / reciter.id;
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> files;
  for (unsigned a = 1; a <= 3; ++a) {
    const auto wav = folder / ("tone" + std::to_string(a) + ".wav");
    test::write_tone_wav(wav, 22'050, {330.0 + 110.0 * a}, 22'050 / 2 + 300 * a);
    const auto mp3 = test::encode_mp3(wav, true);
    files.push_back(folder / ayah_file_name(1, static_cast<std::uint16_t>(a)));
    std::filesystem::rename(mp3, files.back());
    std::filesystem::remove(wav);
  }
  {
    Player player(events, dir.path() / "audio");
    ASSERT_TRUE(player.set_reciter(reciter.id));
    // The basmalah before 2:1 is the reciter's 1:1; then 1:2 and 1:3.
    ASSERT_TRUE(player.set_queue({{2, 1, true}, {1, 2, false}, {1, 3, false}}, 0, false, false));
    const std::string ended = std::string("player://state ") +
                              R"({"index":2,"count":3,"playing":false,"loading":false,)"
                              R"("ended":true,"idle":false})";
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return !seen.empty() && seen.back() == ended;
    })) << (seen.empty() ? "no event" : seen.back());
    // Each item in turn, none of them in error.
    std::vector<int> indices;
    for (const auto& event : seen) {
      ASSERT_FALSE(event.starts_with("player://error")) << event;
      const auto state = Json::parse(event.substr(event.find(' ') + 1));
      if (indices.empty() || indices.back() != state["index"]) indices.push_back(state["index"]);
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
    // The end is reported while the last 100 ms still sound (so that a next item could
    // follow without a gap); let them play out before the output closes.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // The device got the three decodings one after the other, without a sample between.
  std::ifstream in(dir.path() / "out.raw", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<float> played(bytes.size() / sizeof(float));
  std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
  std::vector<float> expected;
  for (const auto& file : files) {
    auto samples = decode_span({file, 0, std::nullopt}, {48'000, 2});
    ASSERT_TRUE(samples) << samples.error().detail();
    expected.insert(expected.end(), samples->begin(), samples->end());
  }
  const auto sounding = [](const std::vector<float>& s) {
    return static_cast<std::size_t>(
        std::find_if(s.begin(), s.end(), [](float v) { return v != 0.0f; }) - s.begin());
  };
  const std::size_t lead = sounding(expected);
  const std::size_t at = sounding(played);
  ASSERT_GE(at, lead);
  ASSERT_GE(played.size(), at - lead + expected.size());
  // Not a sample missing between the items, and the last one plays to its end.
  const auto differ = std::mismatch(expected.begin(), expected.end(), played.begin() + (at - lead));
  EXPECT_EQ(differ.first - expected.begin(), static_cast<std::ptrdiff_t>(expected.size()));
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
