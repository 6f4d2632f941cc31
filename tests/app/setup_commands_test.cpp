// `status` and `run_setup` as the window calls them: through the command table.
#include <gtest/gtest.h>

#include <future>

#include "app/commands.h"
#include "app/core.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

class SetupCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both commands resolve their paths themselves; the resource folder here has no
    // shipped data at all.
    setenv("XDG_DATA_HOME", store.dir.path().c_str(), 1);
    // The empty-resources folder is never created, so every bundle file it should hold is missing.
    setenv("LUMARA_RESOURCES", (store.dir.path() / "empty-resources").c_str(), 1);
    states = make_states(store.db, pool, events, nullptr);
    register_commands(bridge, states);
  }

  Reply call(const char* name) {
    std::promise<Reply> answer;
    bridge.call(name, Json::object(), [&](Reply reply) { answer.set_value(std::move(reply)); });
    return answer.get_future().get();
  }

  testing::TempStore store;
  TaskPool pool{2};
  Events events;
  States states;
  Bridge bridge{pool};
};

TEST_F(SetupCommands, StatusIsSynchronousAndRunSetupIsATask) {
  ASSERT_TRUE(bridge.has("status"));
  ASSERT_TRUE(bridge.has("run_setup"));
  // status answers synchronously, while run_setup is a task run on the pool.
  EXPECT_FALSE(bridge.is_task("status"));
  EXPECT_TRUE(bridge.is_task("run_setup"));

  const Reply status = call("status");
  ASSERT_EQ(status.kind, Reply::Kind::Ok);
  // With nothing imported, text and stale are both false, yet all 30 reciters are listed.
  EXPECT_EQ(status.value["text"], false);
  EXPECT_EQ(status.value["stale"], false);
  EXPECT_EQ(status.value["reciters"].size(), 30u);
}

TEST_F(SetupCommands, RunSetupAnswersTheErrorObjectAndReleasesTheLock) {
  const Reply reply = call("run_setup");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.value["code"], "bundle_missing");
  // The detail names the missing text file under the resource folder's data directory, followed by
  // the system's message in parentheses.
  EXPECT_EQ(reply.value["detail"].get<std::string>(),
            "BundleMissing: " +
                (store.dir.path() / "empty-resources" / "data" / "tanzil-uthmani.txt").string() +
                " (No such file or directory)");
  // A setup that fails still releases the guard, so a later setup can take it.
  EXPECT_FALSE(states.guard->locked());
}

}  // namespace
}  // namespace lumara
