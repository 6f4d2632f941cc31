#include "search/ranking.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumara {
namespace {

struct RankCase {
  const char* name;
  std::vector<RowSet> rows;
  std::vector<double> weights;
  std::unordered_map<std::int64_t, std::size_t> bm25;
  std::unordered_set<std::int64_t> phrase;
  std::vector<std::int64_t> expected;
  bool all_words;
};

class Rank : public ::testing::TestWithParam<RankCase> {};

TEST_P(Rank, OrdersCandidates) {
  const auto& c = GetParam();
  const RankedRows ranked = rank_rows(c.rows, c.weights, c.bm25, c.phrase);
  EXPECT_EQ(ranked.rowids, c.expected);
  EXPECT_EQ(ranked.all_words, c.all_words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rank,
    ::testing::Values(
        // Only rows holding both words are kept when there are any.
        RankCase{"AllWordsOnly", {{1, 2, 3}, {2, 3, 4}}, {1.0, 1.0}, {}, {}, {2, 3}, true},
        // No row has both: every row, the rarer word's (higher weight) first.
        RankCase{"RarerWordFirst", {{1, 2, 3}, {7}}, {0.5, 2.0}, {}, {}, {7, 1, 2, 3}, false},
        // The phrase outranks score.
        // The phrase outranks bm25 and score.
        RankCase{"PhraseBeforeBm25",
                 {{1, 2, 3}, {1, 2, 3}},
                 {1.0, 1.0},
                 {{1, 0}, {2, 1}, {3, 2}},
                 {3},
                 {3, 1, 2},
                 true},
        RankCase{"PhraseBeforeScore", {{1, 2}, {5}}, {0.5, 2.0}, {}, {1}, {1, 5, 2}, false},
        // Equal scores go by bm25 position; rows without one after those with one.
        RankCase{"Bm25ThenRowid", {{4, 5, 6, 9}}, {1.0}, {{6, 0}, {4, 1}}, {}, {6, 4, 5, 9}, true},
        RankCase{"NoRows", {{}, {}}, {1.0, 1.0}, {}, {}, {}, false},
        RankCase{"OneWordNoRows", {{}}, {1.0}, {}, {}, {}, false}),
    [](const auto& info) { return info.param.name; });

TEST(Rank, KeepsTheFirstHundred) {
  RowSet rows;
  for (std::int64_t id = 1; id <= 150; ++id) rows.push_back(id);
  const RankedRows ranked = rank_rows(std::vector<RowSet>{rows}, std::vector<double>{1.0}, {}, {});
  ASSERT_EQ(ranked.rowids.size(), 100u);
  EXPECT_EQ(ranked.rowids.front(), 1);
  EXPECT_EQ(ranked.rowids.back(), 100);
}

}  // namespace
}  // namespace lumara
