// The Arabic search on the shipped text.
#include <gtest/gtest.h>

#include <algorithm>

#include "search_support.h"

namespace lumara {
namespace {

using testing::Place;

// Each case groups spellings of one query that must find the same ayat; the first query's places
// are the reference, and must_find lists places that reference must include (Wildcards lists
// none).
struct SameHitsCase {
  const char* name;
  std::vector<std::string> queries;  // all must find exactly the same ayat
  std::vector<Place> must_find;
};

class ArabicSameHits : public ::testing::TestWithParam<SameHitsCase> {};

// The first query is also checked against itself in the loop, so its all_words and corrections
// flags are tested too.
TEST_P(ArabicSameHits, WithAndWithoutHarakatAndAlefForms) {
  const auto& c = GetParam();
  auto& store = testing::shared_search_store();
  // The comparisons use whole vectors, so the ayat must match in order as well as in membership.
  const auto first = testing::all_places(store, "en", c.queries.front());
  ASSERT_FALSE(first.empty());
  for (const Place& place : c.must_find) {
    EXPECT_NE(std::find(first.begin(), first.end(), place), first.end())
        << place.first << ":" << place.second;
  }
  for (const auto& query : c.queries) {
    EXPECT_EQ(testing::all_places(store, "en", query), first) << query;
    const SearchResult other = testing::search_in(store, "en", query);
    EXPECT_TRUE(other.all_words);
    EXPECT_TRUE(other.corrections.empty());
  }
}

// The name lambda makes each case's name the test's suffix, so names must stay unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Queries, ArabicSameHits,
    ::testing::Values(
        // With harakat and alef wasla, and bare.
        SameHitsCase{
            "Rahman",
            {"\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0670\u0646",
             "\u0627\u0644\u0631\u062d\u0645\u0646", "  \u0627\u0644\u0631\u062d\u0645\u0646 "},
            {{1, 1}, {1, 3}, {55, 1}}},
        // Alef with hamza above, bare alef, and with harakat.
        SameHitsCase{
            "Ahad",
            {"\u0623\u062d\u062f", "\u0627\u062d\u062f", "\u0623\u064e\u062d\u064e\u062f\u064c"},
            {{112, 1}}},
        // Alef with hamza below and bare alef.
        // Alef with hamza below, bare alef, and as printed (hamza, shadda, madda, the
        // superscript alef of the Uthmani spelling).
        SameHitsCase{"Inna",
                     {"\u0625\u0646\u0627 \u0623\u0639\u0637\u064a\u0646\u0643",
                      "\u0627\u0646\u0627 \u0627\u0639\u0637\u064a\u0646\u0643",
                      "\u0625\u0650\u0646\u0651\u064e\u0622 \u0623\u064e\u0639\u0652\u0637\u064e"
                      "\u064a\u0652\u0646\u064e\u0670\u0643\u064e"},
                     {{108, 1}}},
        // LIKE wildcards are removed: "%" with one letter searches for the letter.
        SameHitsCase{"Wildcards", {"\u0642", "%\u0642", "\u0642_", "%_\u0642%"}, {}}),
    [](const auto& info) { return info.param.name; });

// The common query has more hits than one page, so exactly 100 come back, starting at 1:1 and
// sorted by surah and then ayah.
TEST(ArabicSearch, FirstHundredInCanonicalOrder) {
  const SearchResult result =
      testing::search_in(testing::shared_search_store(), "en", "\u0627\u0644\u0644\u0647");
  ASSERT_EQ(result.hits.size(), 100u);
  EXPECT_EQ(testing::places_of(result).front(), Place(1, 1));
  EXPECT_TRUE(
      std::is_sorted(result.hits.begin(), result.hits.end(), [](const auto& a, const auto& b) {
        // Pairs compare surah first, so 2:286 comes before 3:1.
        return std::make_pair(a.surah, a.ayah) < std::make_pair(b.surah, b.ayah);
      }));
  EXPECT_TRUE(result.all_words);
}

// The exact strings compared here break on any change to the stored text or translations; 112:1 is
// expected on page 604.
TEST(ArabicSearch, HitCarriesStoredTextAndPlainTranslation) {
  auto& store = testing::shared_search_store();
  const SearchResult result =
      testing::search_in(store, "en", "\u0647\u0648 \u0627\u0644\u0644\u0647 \u0627\u062d\u062f");
  const SearchHit* hit = testing::find_hit(result, {112, 1});
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit->arabic.find("\u0623\u064e\u062d\u064e\u062f\u064c"), std::string::npos)
      << hit->arabic;
  EXPECT_EQ(hit->translation, "Say, \"He is All\u0101h, [who is] One,[1]");
  EXPECT_EQ(hit->page, 604);
  // The translation follows the locale.
  const SearchResult french =
      testing::search_in(store, "fr", "\u0647\u0648 \u0627\u0644\u0644\u0647 \u0627\u062d\u062f");
  const SearchHit* french_hit = testing::find_hit(french, {112, 1});
  ASSERT_NE(french_hit, nullptr);
  EXPECT_EQ(french_hit->translation, "Dis : \u00ab Il est Allah, l\u2019Un.");
}

TEST(ArabicSearch, WordsMatchOnlyInOrder) {
  auto& store = testing::shared_search_store();
  // "qul huwa" opens 112:1; the reversed order is not a substring there.
  const SearchResult in_order = testing::search_in(store, "en", "\u0642\u0644 \u0647\u0648");
  EXPECT_NE(testing::find_hit(in_order, {112, 1}), nullptr);
  // Each word is matched in the order typed, so swapping the two words drops 112:1.
  const SearchResult reversed = testing::search_in(store, "en", "\u0647\u0648 \u0642\u0644");
  EXPECT_EQ(testing::find_hit(reversed, {112, 1}), nullptr);
}

struct EmptyCase {
  const char* name;
  std::string query;
};

class NotSearched : public ::testing::TestWithParam<EmptyCase> {};

// A query left with nothing to search after trimming (blanks, tatweel, punctuation) gives no hits,
// but it still reports all_words and no corrections rather than failing.
TEST_P(NotSearched, EmptyResultAllWords) {
  const SearchResult result =
      testing::search_in(testing::shared_search_store(), "en", GetParam().query);
  EXPECT_TRUE(result.hits.empty());
  EXPECT_TRUE(result.all_words);
  EXPECT_TRUE(result.corrections.empty());
}

INSTANTIATE_TEST_SUITE_P(Queries, NotSearched,
                         ::testing::Values(EmptyCase{"Blank", "   "}, EmptyCase{"Empty", ""},
                                           EmptyCase{"OnlyTatweel", "\u0640\u0640"},
                                           EmptyCase{"OnlyPunctuation", "?!,.;:"}),
                         [](const auto& info) { return info.param.name; });

TEST(LongQuery, FirstHundredAndTwentyCharactersSearchedAndSaidSo) {
  auto& store = testing::shared_search_store();
  // Twenty copies of the six-character "mercy " make exactly 120 bytes, and all are ASCII, so
  // bytes and characters agree here.
  std::string query;
  while (query.size() < 120) query += "mercy ";
  // Keeps the length at exactly 120 if the repeated word is ever changed, so the query stays at
  // the limit.
  query.resize(120);
  const SearchResult at_limit = testing::search_in(store, "en", query);
  EXPECT_FALSE(at_limit.hits.empty());
  EXPECT_FALSE(at_limit.truncated);
  // The five extra characters fall past the 120-character limit, so the hits must equal those of
  // the query at the limit, and the result must be flagged as truncated.
  const SearchResult over = testing::search_in(store, "en", query + "xyzzy");
  EXPECT_EQ(testing::places_of(over), testing::places_of(at_limit));
  EXPECT_TRUE(over.truncated);
}

}  // namespace
}  // namespace lumara
