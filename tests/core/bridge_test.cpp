/*
 * Exercises the command bridge: commands are registered by name with the keys of their arguments,
 * then called with a JSON object whose values are decoded by key into the handler's parameter
 * types. `sync` handlers return a result directly, while `task` handlers finish through a
 * completion callback, and each call answers through a callback that may run on a worker of the
 * pool. A reply is Ok with a value, Error with a code and detail object, or Refused with plain
 * text when the arguments cannot be decoded. The last test checks AsyncMutex, which runs queued
 * callbacks one at a time in order.
 */
#include <gtest/gtest.h>

#include <optional>

#include <future>

#include "core/bridge.h"

namespace lumara {
namespace {

// Calls a command and waits for its answer, which may come from a worker.
Reply call(const Bridge& bridge, std::string_view name, const Json& args) {
  // The promise blocks the test until the callback fires on whichever thread answers; capturing it
  // by reference holds because get() waits before the promise leaves scope.
  std::promise<Reply> answer;
  bridge.call(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); });
  return answer.get_future().get();
}

class BridgeTest : public ::testing::Test {
 protected:
  // Registration in the constructor gives every test the same six commands. The key list gives the
  // order of the handler's parameters, not the order of keys in the call's JSON.
  BridgeTest() : bridge(pool) {
    bridge.sync("ayat", {"surah", "from", "to", "tajweed"},
                [](std::uint16_t surah, std::uint16_t from, std::uint16_t to,
                   bool tajweed) -> Result<Json> {
                  // A range error is returned as a CoreError, which becomes an Error reply, unlike
                  // a decoding failure, which becomes Refused.
                  if (surah < 1 || surah > 114 || from > to)
                    return fail(CoreError::invalid("bad range"));
                  return Json{{"surah", surah}, {"from", from}, {"to", to}, {"tajweed", tajweed}};
                });
    bridge.sync("clear_history", {}, []() -> Result<Json> { return nullptr; });
    bridge.sync("set_setting", {"key", "value"},
                [](const std::string&, const std::string&) -> Result<Json> { return nullptr; });
    bridge.sync("remove_bookmark", {"id"}, [](std::int64_t) -> Result<Json> {
      return fail(CoreError::db("no such table: bookmarks"));
    });
    // A std::optional parameter makes its key optional: leaving it out or passing null gives
    // nullopt.
    bridge.sync("page", {"query", "offset"},
                [](const std::string& query, std::optional<std::uint32_t> offset) -> Result<Json> {
                  return Json{{"query", query}, {"offset", offset ? Json(*offset) : Json(nullptr)}};
                });
    // Both paths answer through done, the early return passing the failure on, so each call
    // answers once.
    bridge.task("set_locale", {"locale"}, [](const std::string& locale, Bridge::Complete done) {
      if (locale != "en") return done(fail(CoreError::invalid("unknown locale")));
      done(Json(nullptr));
    });
  }
  // pool is declared before bridge and so is built first; the constructor's initializer hands it
  // to bridge, which would otherwise receive a pool not yet constructed.
  TaskPool pool{2};
  Bridge bridge;
};

TEST_F(BridgeTest, DecodesArgumentsByKeyInAnyOrder) {
  const auto reply =
      call(bridge, "ayat", {{"tajweed", true}, {"to", 7}, {"surah", 1}, {"from", 1}});
  ASSERT_EQ(reply.kind, Reply::Kind::Ok);
  EXPECT_EQ(reply.value.dump(), R"({"surah":1,"from":1,"to":7,"tajweed":true})");
}

TEST_F(BridgeTest, CommandErrorsBecomeCodeDetailObjects) {
  const auto range =
      call(bridge, "ayat", {{"surah", 0}, {"from", 1}, {"to", 7}, {"tajweed", false}});
  ASSERT_EQ(range.kind, Reply::Kind::Error);
  EXPECT_EQ(range.value.dump(), R"({"code":"invalid","detail":"bad range"})");

  // A database failure keeps its own code, "database", and its detail starts with the "database: "
  // prefix.
  const auto db = call(bridge, "remove_bookmark", {{"id", 3}});
  ASSERT_EQ(db.kind, Reply::Kind::Error);
  EXPECT_EQ(db.value["code"], "database");
  EXPECT_TRUE(db.value["detail"].get<std::string>().starts_with("database: "));

  const auto task = call(bridge, "set_locale", {{"locale", "xx"}});
  ASSERT_EQ(task.kind, Reply::Kind::Error);
  EXPECT_EQ(task.value.dump(), R"({"code":"invalid","detail":"unknown locale"})");
}

TEST_F(BridgeTest, CommandsWithoutResultAnswerNull) {
  for (const auto& [name, args] :
       std::vector<std::pair<std::string, Json>>{{"clear_history", Json::object()},
                                                 {"set_setting", {{"key", "k"}, {"value", "v"}}},
                                                 {"set_locale", {{"locale", "en"}}}}) {
    const auto reply = call(bridge, name, args);
    ASSERT_EQ(reply.kind, Reply::Kind::Ok) << name;
    EXPECT_TRUE(reply.value.is_null()) << name;
  }
}

// Each case fails decoding before any handler runs: a wrong JSON type, a missing key, a number
// outside 0 to 65535 for a u16, a fraction, null for a required key, an unknown command, or
// arguments that are an array instead of an object.
TEST_F(BridgeTest, BadArgumentsAreRefusedAsPlainText) {
  struct Case {
    std::string name;
    Json args;
  };
  const std::vector<Case> cases = {
      {"ayat", {{"surah", "2"}, {"from", 1}, {"to", 7}, {"tajweed", true}}},    // text for a number
      {"ayat", {{"from", 1}, {"to", 7}, {"tajweed", true}}},                    // missing key
      {"ayat", {{"surah", 65536}, {"from", 1}, {"to", 7}, {"tajweed", true}}},  // above u16
      {"ayat", {{"surah", -1}, {"from", 1}, {"to", 7}, {"tajweed", true}}},     // below u16
      {"ayat", {{"surah", 1.5}, {"from", 1}, {"to", 7}, {"tajweed", true}}},    // fraction
      {"ayat", {{"surah", 1}, {"from", 1}, {"to", 7}, {"tajweed", "yes"}}},     // text for a bool
      {"ayat", {{"surah", nullptr}, {"from", 1}, {"to", 7}, {"tajweed", true}}},
      {"set_setting", {{"key", 1}, {"value", "v"}}},
      {"remove_bookmark", {{"id", "1"}}},
      {"set_locale", Json::object()},
      {"no_such_command", Json::object()},
      {"clear_history", Json::array()},  // arguments must be an object
  };
  for (const auto& c : cases) {
    const auto reply = call(bridge, c.name, c.args);
    EXPECT_EQ(reply.kind, Reply::Kind::Refused) << c.name << " " << c.args.dump();
    EXPECT_FALSE(reply.text.empty());
  }
}

// An optional argument may be left out or null; a value of the wrong type is refused.
TEST_F(BridgeTest, OptionalArgumentsMayBeLeftOut) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"query", "q"}}, R"({"query":"q","offset":null})"},
      {{{"query", "q"}, {"offset", nullptr}}, R"({"query":"q","offset":null})"},
      {{{"query", "q"}, {"offset", 100}}, R"({"query":"q","offset":100})"},
  };
  for (const auto& [args, expected] : cases) {
    const auto reply = call(bridge, "page", args);
    ASSERT_EQ(reply.kind, Reply::Kind::Ok) << args.dump();
    EXPECT_EQ(reply.value.dump(), expected);
  }
  // Text for the number and -1, which is outside u32, are refused, and so is a call that gives
  // offset but leaves out the required query.
  for (const Json& bad : {Json{{"query", "q"}, {"offset", "100"}},
                          Json{{"query", "q"}, {"offset", -1}}, Json{{"offset", 1}}}) {
    EXPECT_EQ(call(bridge, "page", bad).kind, Reply::Kind::Refused) << bad.dump();
  }
}

// call_text parses the argument text itself; text that is not JSON is refused before the command
// runs.
TEST_F(BridgeTest, UnparsableArgumentTextIsRefused) {
  std::promise<Reply> answer;
  bridge.call_text("clear_history", "{not json", [&](Reply r) { answer.set_value(std::move(r)); });
  EXPECT_EQ(answer.get_future().get().kind, Reply::Kind::Refused);
}

// The refusal text names both the bad key and the command, so a caller can tell which argument was
// wrong.
TEST_F(BridgeTest, RefusalNamesTheKeyAndCommand) {
  const auto reply =
      call(bridge, "ayat", {{"surah", "2"}, {"from", 1}, {"to", 7}, {"tajweed", true}});
  EXPECT_NE(reply.text.find("surah"), std::string::npos);
  EXPECT_NE(reply.text.find("ayat"), std::string::npos);
}

// The first holder blocks inside its callback until released, and the second lock_then is queued
// meanwhile, so the second callback runs only after the first returns, giving the order 1, 2, 3.
TEST(AsyncMutex, SecondHolderWaitsForTheFirst) {
  TaskPool pool(2);
  auto lock = std::make_shared<AsyncMutex>(pool);
  std::promise<void> first_in, release_first, second_in;
  std::vector<int> order;
  std::mutex order_mutex;
  lock->lock_then([&]([[maybe_unused]] AsyncMutex::Held held) {
    {
      std::lock_guard g(order_mutex);
      order.push_back(1);
    }
    first_in.set_value();
    release_first.get_future().wait();
    {
      std::lock_guard g(order_mutex);
      order.push_back(2);
    }
  });
  // Waiting here makes sure the first callback holds the lock before the second is queued, which
  // makes the expected order certain.
  first_in.get_future().wait();
  lock->lock_then([&](AsyncMutex::Held) {
    {
      std::lock_guard g(order_mutex);
      order.push_back(3);
    }
    second_in.set_value();
  });
  // locked() is still true because the first holder has not yet been released.
  EXPECT_TRUE(lock->locked());
  release_first.set_value();
  second_in.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace lumara
