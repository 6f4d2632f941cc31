// The player's commands as the window calls them: through the command table, with the
// player thread of the shared states and SDL's disk audio driver as the sound device.
#include <gtest/gtest.h>

#include <future>

#include "app/commands.h"
#include "app/core.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

class PlayerCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    states = make_states(store.db, pool, events, nullptr);
    register_commands(bridge, states);
  }

  Reply call(const char* name, Json args = Json::object()) {
    std::promise<Reply> answer;
    bridge.call(name, args, [&](Reply reply) { answer.set_value(std::move(reply)); });
    return answer.get_future().get();
  }

  testing::TempStore store;
  testing::ScopedEnv data_home{"XDG_DATA_HOME", store.dir.path().c_str()};
  // SDL's disk driver writes the sound to out.raw inside the scratch store instead of playing it.
  testing::ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  testing::ScopedEnv sink{"SDL_DISKAUDIOFILE", (store.dir.path() / "out.raw").c_str()};
  TaskPool pool{2};
  Events events;
  States states;
  Bridge bridge{pool};
};

// Builds the player_set_queue arguments. Start defaults to 0, and repeat and keepCurrent are
// always false.
Json queue_args(Json items, Json start = 0) {
  return Json{{"items", std::move(items)},
              {"start", std::move(start)},
              {"repeat", false},
              {"keepCurrent", false}};
}

TEST_F(PlayerCommands, TheQueueArrivesAsObjectsOrTriplesAndTheStateAnswers) {
  // With an empty queue the state is index 0, count 0, not playing and idle.
  EXPECT_EQ(call("player_state").result().dump(),
            R"({"index":0,"count":0,"playing":false,"loading":false,"ended":false,"idle":true})");
  // Play, pause, next and prev succeed with null even when nothing is queued.
  for (const char* name : {"player_play", "player_pause", "player_next", "player_prev"}) {
    const Reply reply = call(name);
    EXPECT_EQ(reply.kind, Reply::Kind::Ok) << name;
    EXPECT_TRUE(reply.result().is_null()) << name;
  }
  // An empty reciter id is accepted and answers null.
  EXPECT_TRUE(call("player_set_reciter", {{"id", ""}}).result().is_null());

  // Queue items may be [surah, ayah, intro] triples or objects with those three keys, mixed within
  // one queue.
  const Json mixed = Json::parse(R"([[2,0,true],{"surah":2,"ayah":1,"intro":false},[2,2,false]])");
  // A start of 7 with three items lands on index 2.
  const Reply set = call("player_set_queue", queue_args(mixed, 7));
  ASSERT_EQ(set.kind, Reply::Kind::Ok);
  EXPECT_TRUE(set.result().is_null());
  const Json state = call("player_state").result();
  EXPECT_EQ(state["count"], 3);
  EXPECT_EQ(state["index"], 2);  // a start beyond the end is the last item
  EXPECT_EQ(state["idle"], false);

  // Stopping makes the player idle again.
  EXPECT_TRUE(call("player_stop").result().is_null());
  EXPECT_EQ(call("player_state").result()["idle"], true);
}

TEST_F(PlayerCommands, ABadQueueIsInvalidAndAWrongArgumentTypeIsRefused) {
  // Each is refused as a bad queue item: a string in place of the list, a triple with two
  // elements, an object without intro, and null.
  for (const char* items : {R"("2:1")", R"([[2,1]])", R"([{"surah":2,"ayah":1}])", R"([null])"}) {
    const Reply reply = call("player_set_queue", queue_args(Json::parse(items)));
    ASSERT_EQ(reply.kind, Reply::Kind::Error) << items;
    EXPECT_EQ(reply.value.dump(), R"({"code":"invalid","detail":"bad queue item"})");
  }
  EXPECT_EQ(call("player_state").result()["count"], 0);  // nothing reached the player
  // Arguments of the wrong type, a negative start or a numeric id, get Kind::Refused instead of
  // the command's own Error.
  EXPECT_EQ(call("player_set_queue", queue_args(Json::array(), -1)).kind, Reply::Kind::Refused);
  EXPECT_EQ(call("player_set_reciter", {{"id", 5}}).kind, Reply::Kind::Refused);
}

}  // namespace
}  // namespace lumara
