// The audio access commands as the window calls them, through the command table: which
// run as tasks, the places in either form, the MP3 bytes as base64 text, and removal.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app/commands.h"
#include "app/core.h"
#include "audio/catalogue.h"
#include "core/paths.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;

// Builds the app state and the command table over a temporary store, a two-thread pool and an
// events object. Members are constructed in declaration order, so both ScopedEnv members exist
// before the store, pool and bridge.
class AudioCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    states = make_states(store.db, pool, events, nullptr);
    register_commands(bridge, states);
  }

  // Turns the callback into a blocking call. get waits until the callback has set the reply, so
  // capturing answer by reference stays valid.
  Reply call(const char* name, Json args) {
    std::promise<Reply> answer;
    bridge.call(name, args, [&](Reply reply) { answer.set_value(std::move(reply)); });
    return answer.get_future().get();
  }
  // The reciter folder under the scratch data home. The test writes files there for the commands
  // to find, and checks that removal deletes it.
  fs::path folder(const std::string& id) { return xdg.path() / kBundleId / "audio" / id; }

  testing::ScratchDir xdg;
  testing::ScopedEnv data{"XDG_DATA_HOME", xdg.path().c_str()};
  testing::ScopedEnv resources{"LUMARA_RESOURCES", testing::data_dir().parent_path().c_str()};
  testing::TempStore store;
  TaskPool pool{2};
  Events events;
  States states;
  Bridge bridge{pool};
};

TEST_F(AudioCommands, BytesComeAsBase64AndPlacesInEitherForm) {
  EXPECT_TRUE(bridge.is_task("remove_reciter"));
  for (const char* name : {"audio_paths", "audio_window", "audio_bytes"}) {
    EXPECT_FALSE(bridge.is_task(name)) << name;
  }
  fs::create_directories(folder("husary_64"));
  // Six bytes, so the base64 expected below has eight characters and no padding.
  std::ofstream(folder("husary_64") / "001001.mp3", std::ios::binary) << "ID3abc";

  const Reply bytes = call("audio_bytes", Json{{"id", "husary_64"}, {"surah", 1}, {"ayah", 1}});
  ASSERT_EQ(bytes.kind, Reply::Kind::Ok) << bytes.value.dump();
  EXPECT_EQ(bytes.result(), "SUQzYWJj");

  const Json location = {{"path", (folder("husary_64") / "001001.mp3").string()},
                         {"start", nullptr},
                         {"end", nullptr}};
  // Accepts both objects and [surah, ayah] pairs. The test expects the intro of surah 5 to resolve
  // to the 1:1 file, and 1:2, which has no file, to give null.
  const Reply paths = call(
      "audio_paths", Json{{"id", "husary_64"},
                          {"places", Json::array({Json{{"surah", 1}, {"ayah", 1}},
                                                  Json{{"surah", 5}, {"ayah", 1}, {"intro", true}},
                                                  Json::array({1, 1}), Json::array({1, 2})})}});
  ASSERT_EQ(paths.kind, Reply::Kind::Ok) << paths.text;
  EXPECT_EQ(paths.result(), Json::array({location, location, location, nullptr}));

  // A place given as a "surah:ayah" string is refused rather than answered with an error.
  const Reply refused =
      call("audio_paths", Json{{"id", "husary_64"}, {"places", Json::array({"1:1"})}});
  EXPECT_EQ(refused.kind, Reply::Kind::Refused);

  // The test expects ayah 300 of surah 2 to be rejected as an invalid ayah.
  const Reply bad = call("audio_window", Json{{"id", "husary_64"}, {"surah", 2}, {"ayah", 300}});
  ASSERT_EQ(bad.kind, Reply::Kind::Error);
  EXPECT_EQ(bad.value["code"], "invalid");
  EXPECT_EQ(bad.value["detail"], "bad ayah");

  // remove_reciter runs as a task, yet call still waits for its reply, so the folder check below
  // sees the removal finished.
  const Reply removed = call("remove_reciter", Json{{"id", "husary_64"}});
  ASSERT_EQ(removed.kind, Reply::Kind::Ok) << removed.value.dump();
  EXPECT_TRUE(removed.result().is_null());
  EXPECT_FALSE(fs::exists(folder("husary_64")));
}

}  // namespace
}  // namespace lumara
