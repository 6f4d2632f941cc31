// The queue rules (wrapping forwards and backwards) and the queue as the window sends it.
#include <gtest/gtest.h>

#include "playback/player.h"

namespace lumara {
namespace {

TEST(QueueRules, NextAndPreviousByTheWrappingRule) {
  struct Case {
    std::size_t index, count;
    bool repeat;
    std::optional<std::size_t> next;
    std::size_t previous;
  };
  const Case cases[] = {
      {0, 3, false, 1, 0},             // previous on the first item stays there
      {1, 3, false, 2, 0},             // the middle
      {2, 3, false, std::nullopt, 1},  // no item after the last one
      {2, 3, true, 0, 1},              // looping: after the last comes the first
      {0, 3, true, 1, 2},              // looping: before the first comes the last
      {0, 1, true, 0, 0},              // one looping item follows itself
      {0, 1, false, std::nullopt, 0},  // one item, not looping
      {0, 0, false, std::nullopt, 0},  // an empty queue has neither
      {0, 0, true, std::nullopt, 0},   // ... looping or not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count << (c.repeat ? " looped" : ""));
    EXPECT_EQ(next_index(c.index, c.count, c.repeat), c.next);
    EXPECT_EQ(previous_index(c.index, c.count, c.repeat), c.previous);
  }
}

TEST(QueueItems, ObjectsAndTriplesAreReadAnythingElseIsInvalid) {
  using J = nlohmann::ordered_json;
  const std::vector<QueueItem> two = {{2, 0, true}, {2, 1, false}};
  struct Case {
    const char* name;
    J items;
    std::optional<std::vector<QueueItem>> expected;  // none: "invalid" "bad queue item"
  };
  const Case cases[] = {
      {"objects",
       J::parse(R"([{"surah":2,"ayah":0,"intro":true},{"surah":2,"ayah":1,"intro":false}])"), two},
      {"triples", J::parse(R"([[2,0,true],[2,1,false]])"), two},
      {"both kinds mixed", J::parse(R"([[2,0,true],{"intro":false,"ayah":1,"surah":2}])"), two},
      {"empty list", J::array(), std::vector<QueueItem>{}},
      {"not a list", J::parse(R"({"surah":2,"ayah":1,"intro":false})"), std::nullopt},
      {"object without intro", J::parse(R"([{"surah":2,"ayah":1}])"), std::nullopt},
      {"intro not a boolean", J::parse(R"([[2,1,0]])"), std::nullopt},
      {"two-element array", J::parse(R"([[2,1]])"), std::nullopt},
      {"four-element array", J::parse(R"([[2,1,false,1]])"), std::nullopt},
      {"negative ayah", J::parse(R"([[2,-1,false]])"), std::nullopt},
      {"surah beyond 16 bits", J::parse(R"([[65536,1,false]])"), std::nullopt},
      {"fractional ayah", J::parse(R"([[2,1.5,false]])"), std::nullopt},
      {"surah as text", J::parse(R"([["2",1,false]])"), std::nullopt},
      {"a number for an item", J::parse(R"([7])"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto items = queue_items_from_json(c.items);
    if (c.expected) {
      ASSERT_TRUE(items) << items.error().detail();
      EXPECT_EQ(*items, *c.expected);
    } else {
      ASSERT_FALSE(items);
      EXPECT_EQ(items.error().to_json().dump(), R"({"code":"invalid","detail":"bad queue item"})");
    }
  }
}

}  // namespace
}  // namespace lumara
