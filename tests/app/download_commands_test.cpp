// The download commands as the window calls them, through the command table, against the
// loopback stand-in: the job's events, its result, and what `status` then reports.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app/commands.h"
#include "app/core.h"
#include "audio/catalogue.h"
#include "core/paths.h"
#include "support/fixtures.h"
#include "testhost/fixtures.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;

class DownloadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    states = make_states(store.db, pool, events, nullptr);
    register_commands(bridge, states);
    // Progress events can arrive from pool threads, so the list is only touched under the mutex,
    // here and in the tests.
    events.listen(kAudioProgress, [this](const std::string&, const Json& payload) {
      std::lock_guard lock(mutex);
      progress.push_back(payload);
    });
  }

  // Blocks on the promise until the bridge calls back, so it serves synchronous commands and tasks
  // run on the pool alike. The promise outlives the callback because get returns only after
  // set_value.
  Reply call(const char* name, Json args = Json::object()) {
    std::promise<Reply> answer;
    bridge.call(name, args, [&](Reply reply) { answer.set_value(std::move(reply)); });
    return answer.get_future().get();
  }
  // Returns the status entry whose id matches, or JSON null when none does.
  Json reciter(const Json& status, const std::string& id) {
    for (const auto& entry : status["reciters"]) {
      if (entry["id"] == id) return entry;
    }
    return nullptr;
  }
  // Every file of the recitation but those of surah 108 (three ayat).
  fs::path fill_all_but_108(const std::string& id) {
    // The path follows the data folder layout: XDG_DATA_HOME, the bundle id, "audio", then the
    // reciter id.
    const fs::path folder = xdg.path() / kBundleId / "audio" / id;
    testhost::fill_except(folder, id, {108});
    return folder;
  }

  testing::ScratchDir xdg;
  testing::ScopedEnv data{"XDG_DATA_HOME", xdg.path().c_str()};
  testing::ScopedEnv resources{"LUMARA_RESOURCES", testing::data_dir().parent_path().c_str()};
  testhost::StandIn host{testhost::cached_options()};
  testing::ScopedEnv debug{"QURAN_DEBUG", "1"};
  testing::ScopedEnv services{"LUMARA_SERVICES", host.url().c_str()};
  testing::TempStore store;
  TaskPool pool{2};
  Events events;
  std::mutex mutex;
  std::vector<Json> progress;
  States states;  // after what its job reports to: its AudioJobs joins the job first
  Bridge bridge{pool};
};

TEST_F(DownloadCommands, ADownloadEndsWithNullAndTheReciterIsInstalled) {
  // download_reciter runs as a task on the pool, while cancel_audio_download answers
  // synchronously.
  EXPECT_TRUE(bridge.is_task("download_reciter"));
  EXPECT_FALSE(bridge.is_task("cancel_audio_download"));
  fill_all_but_108("maher");
  const Reply done = call("download_reciter", Json{{"id", "maher"}});
  ASSERT_EQ(done.kind, Reply::Kind::Ok) << done.value.dump();
  EXPECT_TRUE(done.value.is_null());
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(progress.empty());
    // The last progress event a finished job sends has the state "done".
    EXPECT_EQ(progress.back()["state"], "done");
  }
  const Reply status = call("status");
  ASSERT_EQ(status.kind, Reply::Kind::Ok);
  const Json maher = reciter(status.value, "maher");
  // After the download the reciter counts 6236 files: the pre-filled ones plus surah 108's three.
  EXPECT_EQ(maher["files"], 6236);
  EXPECT_EQ(maher["installed"], true);
  EXPECT_EQ(maher["downloading"], false);
  EXPECT_TRUE(status.value["download_failure"].is_null());
}

TEST_F(DownloadCommands, AFailureShowsInStatusUntilDismissed) {
  fill_all_but_108("maher");
  testhost::Faults missing;
  // With not_found set on the host, the files still missing cannot be fetched, so the job ends in
  // an error.
  missing.not_found = true;
  host.set_faults(missing);
  const Reply failed = call("download_reciter", Json{{"id", "maher"}});
  ASSERT_EQ(failed.kind, Reply::Kind::Error);
  EXPECT_EQ(failed.value["code"], "download");

  // The failure stays in status with the reciter and with the same code and detail the call
  // returned.
  Json failure = call("status").value["download_failure"];
  EXPECT_EQ(failure["reciter"], "maher");
  EXPECT_EQ(failure["code"], "download");
  EXPECT_EQ(failure["detail"], failed.value["detail"]);

  // Dismissing answers null and clears the recorded failure from status.
  EXPECT_TRUE(call("dismiss_download_failure").value.is_null());
  EXPECT_TRUE(call("status").value["download_failure"].is_null());
  // Stopping when nothing runs is not an error.
  const Reply cancel = call("cancel_audio_download");
  EXPECT_EQ(cancel.kind, Reply::Kind::Ok);

  // An id that names no reciter gets the code unknown_reciter.
  const Reply unknown = call("download_reciter", Json{{"id", "nobody"}});
  EXPECT_EQ(unknown.value["code"], "unknown_reciter");
}

}  // namespace
}  // namespace lumara
