// The Arabic search as readers type: everyday spelling, the basmalah rule, every hit
// reachable a page at a time, and the matched words marked in the Uthmani text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "search_support.h"
#include "util/utf8.h"

namespace lumara {
namespace {

using testing::Place;

struct EverydayCase {
  const char* name;
  std::string query;
  std::vector<Place> must_find;
};

void PrintTo(const EverydayCase& c, std::ostream* os) {
  *os << c.name;
}

class Everyday : public ::testing::TestWithParam<EverydayCase> {};

TEST_P(Everyday, FindsTheAyat) {
  const auto& c = GetParam();
  auto& store = testing::shared_search_store();
  const SearchResult result = testing::search_in(store, "en", c.query);
  EXPECT_GT(result.total, 0u);
  for (const Place& place : c.must_find) {
    EXPECT_NE(testing::find_hit(result, place), nullptr)
        << c.query << " should find " << place.first << ":" << place.second << " (" << result.total
        << " hits)";
  }
  EXPECT_TRUE(result.corrections.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Everyday,
    ::testing::Values(
        // Common nouns with the article, written with alef where the Uthmani writes waw
        // (الزكاة / ٱلزَّكَوٰةَ) or a superscript alef (الكتاب / ٱلْكِتَـٰبُ).
        EverydayCase{"Zakah", "\u0627\u0644\u0632\u0643\u0627\u0629", {{2, 43}, {2, 83}}},
        EverydayCase{"Salah", "\u0627\u0644\u0635\u0644\u0627\u0629", {{2, 3}, {2, 43}}},
        EverydayCase{"SalahUthmani", "\u0627\u0644\u0635\u0644\u0648\u0629", {{2, 3}, {2, 43}}},
        EverydayCase{"Kitab", "\u0627\u0644\u0643\u062a\u0627\u0628", {{2, 2}}},
        EverydayCase{"Samawat", "\u0627\u0644\u0633\u0645\u0627\u0648\u0627\u062a", {{2, 33}}},
        EverydayCase{"Malaikah", "\u0627\u0644\u0645\u0644\u0627\u0626\u0643\u0629", {{2, 161}}},
        EverydayCase{"Quran", "\u0627\u0644\u0642\u0631\u0622\u0646", {{2, 185}}},
        EverydayCase{"Zalimin", "\u0627\u0644\u0638\u0627\u0644\u0645\u064a\u0646", {{2, 35}}},
        // Names of prophets, with and without hamza, in both spellings of Dawud.
        EverydayCase{"Sulaiman", "\u0633\u0644\u064a\u0645\u0627\u0646", {{2, 102}}},
        EverydayCase{"IsmailHamza", "\u0625\u0633\u0645\u0627\u0639\u064a\u0644", {{2, 125}}},
        EverydayCase{"IsmailBare", "\u0627\u0633\u0645\u0627\u0639\u064a\u0644", {{2, 125}}},
        EverydayCase{"Ibrahim", "\u0625\u0628\u0631\u0627\u0647\u064a\u0645", {{2, 124}}},
        EverydayCase{"DawudShort", "\u062f\u0627\u0648\u062f", {{2, 251}}},
        EverydayCase{"DawudLong", "\u062f\u0627\u0648\u0648\u062f", {{2, 251}}},
        // Alef maksura typed as yeh, and hamza seats.
        EverydayCase{"MusaMaksura", "\u0645\u0648\u0633\u0649", {{2, 51}}},
        EverydayCase{"MusaYeh", "\u0645\u0648\u0633\u064a", {{2, 51}}},
        EverydayCase{"Shai", "\u0634\u064a\u0621", {{2, 20}}},
        EverydayCase{"Haulai", "\u0647\u0624\u0644\u0627\u0621", {{2, 31}}},
        EverydayCase{"AamanuMadda", "\u0622\u0645\u0646\u0648\u0627", {{2, 9}}},
        // Ar-Rahman as readers often write it, with the alef the superscript stands for.
        EverydayCase{
            "RahmanWithAlef", "\u0627\u0644\u0631\u062d\u0645\u0627\u0646", {{1, 3}, {55, 1}}},
        // Phrases of two to five words, across the Uthmani's joined words and pause marks.
        EverydayCase{"HayatDunya",
                     "\u0627\u0644\u062d\u064a\u0627\u0629 \u0627\u0644\u062f\u0646\u064a\u0627",
                     {{2, 85}, {2, 86}}},
        EverydayCase{"YaAyyuhaAlladhinaAmanu",
                     "\u064a\u0627 \u0623\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646 "
                     "\u0622\u0645\u0646\u0648\u0627",
                     {{2, 104}, {2, 153}}},
        EverydayCase{"YaBaniIsrail",
                     "\u064a\u0627 \u0628\u0646\u064a \u0625\u0633\u0631\u0627\u0626\u064a\u0644",
                     {{2, 40}}},
        EverydayCase{"LaRaybaFihAcrossAPauseMark",
                     "\u0644\u0627 \u0631\u064a\u0628 \u0641\u064a\u0647",
                     {{2, 2}}},
        EverydayCase{"QadirPhrase",
                     "\u0625\u0646 \u0627\u0644\u0644\u0647 \u0639\u0644\u0649 \u0643\u0644 "
                     "\u0634\u064a\u0621 \u0642\u062f\u064a\u0631",
                     {{2, 20}, {2, 109}}}),
    [](const auto& info) { return info.param.name; });

TEST(Basmalah, OpeningAyahIsNoHitForItsBasmalahAlone) {
  auto& store = testing::shared_search_store();
  // الرحمن: 1:1 (where the basmalah is the ayah), 1:3, 55:1 ... but no ayah 1 whose only
  // match is the basmalah, and the real hits after surah 61 are among the first page.
  const SearchResult rahman =
      testing::search_in(store, "en", "\u0627\u0644\u0631\u062d\u0645\u0646");
  EXPECT_EQ(rahman.total, rahman.hits.size());
  EXPECT_LT(rahman.total, 100u);
  EXPECT_NE(testing::find_hit(rahman, {1, 1}), nullptr);
  EXPECT_NE(testing::find_hit(rahman, {55, 1}), nullptr);
  EXPECT_NE(testing::find_hit(rahman, {78, 37}), nullptr);
  EXPECT_EQ(testing::find_hit(rahman, {2, 1}), nullptr);
  EXPECT_EQ(testing::find_hit(rahman, {114, 1}), nullptr);
  // The basmalah as a phrase finds 1:1 and 27:30, where it stands inside the ayah.
  const SearchResult basmalah = testing::search_in(
      store, "en",
      "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0646");
  EXPECT_EQ(testing::places_of(basmalah), (std::vector<Place>{{1, 1}, {27, 30}}));
}

TEST(Paging, TrueTotalAndEveryHitReachable) {
  auto& store = testing::shared_search_store();
  const std::string allah = "\u0627\u0644\u0644\u0647";
  const SearchResult first = testing::search_in(store, "en", allah);
  ASSERT_EQ(first.hits.size(), 100u);
  EXPECT_GT(first.total, 1500u);

  std::vector<Place> all;
  for (std::size_t offset = 0; offset < first.total; offset += 100) {
    const SearchResult page = testing::search_in(store, "en", allah, offset);
    EXPECT_EQ(page.total, first.total);
    EXPECT_EQ(page.hits.size(), std::min<std::size_t>(100, first.total - offset));
    const auto places = testing::places_of(page);
    all.insert(all.end(), places.begin(), places.end());
  }
  EXPECT_EQ(all.size(), first.total);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::set<Place>(all.begin(), all.end()).size(), all.size());  // no repeats
  EXPECT_EQ(all.back(), Place(112, 2));
  EXPECT_TRUE(testing::search_in(store, "en", allah, first.total).hits.empty());
}

TEST(Paging, TranslationSearchReachesPastTheFirstHundred) {
  auto& store = testing::shared_search_store();
  const SearchResult first = testing::search_in(store, "en", "mercy");
  ASSERT_EQ(first.hits.size(), 100u);
  ASSERT_GT(first.total, 200u);
  const SearchResult second = testing::search_in(store, "en", "mercy", 100);
  EXPECT_EQ(second.total, first.total);
  ASSERT_EQ(second.hits.size(), 100u);
  std::set<Place> seen;
  for (const auto& place : testing::places_of(first)) seen.insert(place);
  for (const auto& place : testing::places_of(second)) EXPECT_FALSE(seen.contains(place));
  // The last page holds the rest, and the ayat after 30:21 (where the first hundred
  // stopped) are reachable.
  const SearchResult last = testing::search_in(store, "en", "mercy", first.total - 1);
  EXPECT_EQ(last.hits.size(), 1u);
  bool late = false;
  for (std::size_t offset = 0; offset < first.total && !late; offset += 100) {
    for (const auto& hit : testing::search_in(store, "en", "mercy", offset).hits) {
      late = late || hit.surah > 30;
    }
  }
  EXPECT_TRUE(late);
}

TEST(ShortQuery, OneOrTwoLettersAreSearchedToo) {
  auto& store = testing::shared_search_store();
  // Shorter than the index's trigrams: found row by row.
  const SearchResult result = testing::search_in(store, "en", "\u0642\u0644");
  EXPECT_GT(result.total, 500u);
  EXPECT_NE(testing::find_hit(result, {2, 80}), nullptr);
}

TEST(Article, PhraseWithTheArticleFallsBackToTheBareWordsAndSaysSo) {
  auto& store = testing::shared_search_store();
  // السلام عليكم is not in the text; سلام عليكم is (6:54, 13:24).
  const SearchResult result = testing::search_in(
      store, "en", "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645");
  EXPECT_NE(testing::find_hit(result, {6, 54}), nullptr);
  EXPECT_NE(testing::find_hit(result, {13, 24}), nullptr);
  EXPECT_EQ(result.corrections, (std::vector<Correction>{{"\u0627\u0644\u0633\u0644\u0627\u0645",
                                                          "\u0633\u0644\u0627\u0645"}}));
  // A query that finds ayat as typed is never changed.
  EXPECT_TRUE(
      testing::search_in(store, "en", "\u0627\u0644\u0633\u0644\u0627\u0645").corrections.empty());
}

// The marked stretches of a hit's Arabic, as UTF-8 text.
std::vector<std::string> marked_text(const SearchHit& hit) {
  std::vector<std::string> out;
  for (const auto& mark : hit.arabic_marks) {
    // Offsets are UTF-16 units; the text is all in the Basic Multilingual Plane.
    std::size_t pos = 0;
    std::size_t unit = 0;
    std::size_t begin = 0;
    while (pos < hit.arabic.size() && unit < mark.end) {
      if (unit == mark.start) begin = pos;
      utf8::next(hit.arabic, pos);
      ++unit;
    }
    out.push_back(hit.arabic.substr(begin, pos - begin));
  }
  return out;
}

struct MarkCase {
  const char* name;
  std::string query;
  Place place;
  std::vector<std::string> marked;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.name;
}

class ArabicMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ArabicMarks, MarksTheUthmaniWordsThatMatched) {
  const auto& c = GetParam();
  const SearchResult result = testing::search_in(testing::shared_search_store(), "en", c.query);
  const SearchHit* hit = testing::find_hit(result, c.place);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(marked_text(*hit), c.marked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArabicMarks,
    ::testing::Values(
        // Matched in the Uthmani form: the word itself.
        MarkCase{"Uthmani",
                 "\u0627\u0644\u0635\u0644\u0648\u0629",
                 {2, 43},
                 {"\u0671\u0644\u0635\u0651\u064e\u0644\u064e\u0648\u0670\u0629\u064e"}},
        // Matched only in the Simple Clean form: mapped onto the Uthmani word.
        MarkCase{"SimpleOnly",
                 "\u0627\u0644\u0632\u0643\u0627\u0629",
                 {2, 43},
                 {"\u0671\u0644\u0632\u0651\u064e\u0643\u064e\u0648\u0670\u0629\u064e"}},
        // Two typed words that the Uthmani writes as one, and the phrase after them as
        // one mark.
        MarkCase{"JoinedWords",
                 "\u064a\u0627 \u0623\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646",
                 {2, 104},
                 {"\u064a\u064e\u0640\u0670\u0653\u0623\u064e\u064a\u0651\u064f\u0647\u064e"
                  "\u0627 \u0671\u0644\u0651\u064e\u0630\u0650\u064a\u0646\u064e"}},
        // A phrase across a pause mark marks the words and the mark between them.
        MarkCase{"AcrossAPauseMark",
                 "\u0631\u064a\u0628 \u0641\u064a\u0647",
                 {2, 2},
                 {"\u0631\u064e\u064a\u0652\u0628\u064e \u06db \u0641\u0650\u064a\u0647\u0650"}},
        // Part of a word marks the whole word; the basmalah of 2:1 is never marked.
        MarkCase{"PartOfAWord",
                 "\u0644\u0639\u0627\u0644\u0645",
                 {1, 2},
                 {"\u0671\u0644\u0652\u0639\u064e\u0640\u0670\u0644\u064e\u0645\u0650\u064a\u0646"
                  "\u064e"}}),
    [](const auto& info) { return info.param.name; });

TEST(ArabicMarks, TranslationHitsHaveNone) {
  const SearchResult result = testing::search_in(testing::shared_search_store(), "en", "mercy");
  ASSERT_FALSE(result.hits.empty());
  for (const auto& hit : result.hits) EXPECT_TRUE(hit.arabic_marks.empty());
}

}  // namespace
}  // namespace lumara
