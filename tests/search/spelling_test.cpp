#include "search/spelling.h"

#include <gtest/gtest.h>

#include "search/distance.h"

namespace lumara {
namespace {

struct DistanceCase {
  const char* name;
  std::u32string a;
  std::u32string b;
  std::size_t distance;
};

class Distance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(Distance, Unrestricted) {
  const auto& c = GetParam();
  EXPECT_EQ(damerau_levenshtein(c.a, c.b), c.distance);
  EXPECT_EQ(damerau_levenshtein(c.b, c.a), c.distance);
  // Within a bound at least the distance, the exact value; below it, something larger.
  EXPECT_EQ(damerau_levenshtein_within(c.a, c.b, c.distance), c.distance);
  if (c.distance > 0) {
    EXPECT_GT(damerau_levenshtein_within(c.a, c.b, c.distance - 1), c.distance - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Distance,
    ::testing::Values(DistanceCase{"Same", U"mercy", U"mercy", 0},
                      DistanceCase{"Empty", U"", U"abc", 3},
                      DistanceCase{"Substitution", U"mercyful", U"merciful", 1},
                      DistanceCase{"Deletion", U"forgivness", U"forgiveness", 1},
                      DistanceCase{"Transposition", U"forgvie", U"forgive", 1},
                      // The unrestricted form edits between transposed letters: ca → abc is 2
                      // (the restricted "optimal string alignment" form gives 3).
                      DistanceCase{"EditBetweenTransposed", U"ca", U"abc", 2},
                      DistanceCase{"TwoSubstitutions", U"sabar", U"sobor", 2},
                      DistanceCase{"Classic", U"kitten", U"sitting", 3},
                      // Characters, not bytes: one Cyrillic letter differs.
                      DistanceCase{"Cyrillic", U"милость", U"милосто", 1},
                      DistanceCase{"Bengali", U"দয়ালু", U"দয়াল", 1}),
    [](const auto& info) { return info.param.name; });

TEST(Tolerance, ByLength) {
  EXPECT_EQ(spelling_tolerance(3), 0u);
  EXPECT_EQ(spelling_tolerance(4), 1u);
  EXPECT_EQ(spelling_tolerance(6), 1u);
  EXPECT_EQ(spelling_tolerance(7), 2u);
  EXPECT_EQ(spelling_tolerance(12), 2u);
}

std::vector<std::string> terms_of(const std::vector<Vocabulary::Candidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(c.term);
  return out;
}

TEST(Candidates, DistanceThenDocThenTableOrder) {
  Vocabulary vocabulary;
  vocabulary.add("marcy", 5);     // distance 1
  vocabulary.add("mercies", 50);  // distance 2: outside the tolerance of a 5-letter word
  vocabulary.add("mercy", 3);     // distance 0
  vocabulary.add("merry", 9);     // distance 1, more rows than marcy
  vocabulary.add("percy", 5);     // distance 1, same rows as marcy, later in the table
  vocabulary.add("mer", 100);     // distance 2
  EXPECT_EQ(terms_of(vocabulary.candidates(U"mercy")),
            (std::vector<std::string>{"mercy", "merry", "marcy"}));
  EXPECT_EQ(terms_of(vocabulary.candidates(U"mercy", 10)),
            (std::vector<std::string>{"mercy", "merry", "marcy", "percy"}));
}

TEST(Candidates, LengthWindowAndTolerance) {
  Vocabulary vocabulary;
  vocabulary.add("abcdefg", 1);
  vocabulary.add("abcdefgxy", 1);   // two insertions: within 2 for a 7-letter word
  vocabulary.add("abcdefgxyz", 1);  // three longer: outside the window
  vocabulary.add("abdcefg", 1);     // one transposition
  vocabulary.add("bacdfeg", 1);     // two transpositions
  vocabulary.add("xbcdefy", 1);     // two substitutions
  vocabulary.add("xycdefz", 1);     // three
  EXPECT_EQ(terms_of(vocabulary.candidates(U"abcdefg", 10)),
            (std::vector<std::string>{"abcdefg", "abdcefg", "abcdefgxy", "bacdfeg", "xbcdefy"}));
  // Short words get nothing; six letters allow one edit only.
  EXPECT_TRUE(vocabulary.candidates(U"abc").empty());
  Vocabulary six;
  six.add("sabrun", 1);
  six.add("sobrun", 1);
  EXPECT_EQ(terms_of(six.candidates(U"sabrux")), std::vector<std::string>{"sabrun"});
}

}  // namespace
}  // namespace lumara
