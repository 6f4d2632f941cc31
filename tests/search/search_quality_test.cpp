// Search quality on the shipped text and translations, per language.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "search_support.h"

namespace lumara {
namespace {

using testing::Place;

struct QualityCase {
  const char* name;
  const char* locale;
  std::string query;
  std::vector<Place> must_find;     // each must be among the hits
  std::vector<std::string> marked;  // each must appear in the first must_find hit
  std::vector<Correction> corrections;
  std::optional<bool> all_words;
};

void PrintTo(const QualityCase& c, std::ostream* os) {
  *os << c.locale << " " << c.query;
}

class Quality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(Quality, FindsAndMarks) {
  const auto& c = GetParam();
  const SearchResult result = testing::search_in(testing::shared_search_store(), c.locale, c.query);
  for (const Place& place : c.must_find) {
    EXPECT_NE(testing::find_hit(result, place), nullptr)
        << c.query << " should find " << place.first << ":" << place.second;
  }
  if (!c.must_find.empty()) {
    if (const SearchHit* hit = testing::find_hit(result, c.must_find.front())) {
      for (const auto& mark : c.marked) {
        EXPECT_NE(hit->translation.find(mark), std::string::npos) << hit->translation;
      }
    }
  }
  EXPECT_EQ(result.corrections, c.corrections);
  if (c.all_words) {
    EXPECT_EQ(result.all_words, *c.all_words);
  }
  EXPECT_LE(result.hits.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Quality,
    ::testing::Values(
        // English: "merciful" reaches ayat that only say "mercy" through the stem index
        // (both stem to "merci"); with "guidance" the hits are few enough to see them.
        QualityCase{"EnglishMercifulFindsMercy",
                    "en",
                    "merciful guidance",
                    {{7, 52}, {6, 154}},
                    {"<mark>mercy</mark>", "<mark>guidance</mark>"},
                    {},
                    true},
        QualityCase{
            "EnglishMerciful", "en", "merciful", {{1, 1}}, {"<mark>Merciful</mark>"}, {}, true},
        QualityCase{"EnglishPhraseFirst",
                    "en",
                    "day of recompense",
                    {{1, 4}, {15, 35}},
                    {"<mark>Day</mark> <mark>of</mark> <mark>Recompense</mark>"},
                    {},
                    true},
        QualityCase{"EnglishMercyful",
                    "en",
                    "mercyful",
                    {{1, 1}},
                    {"<mark>Merciful</mark>"},
                    {{"mercyful", "merciful"}},
                    true},
        // "forgivness" needs no correction: it stems to "forgiv" like "forgiveness".
        QualityCase{"EnglishForgivnessByStem",
                    "en",
                    "forgivness",
                    {{2, 263}},
                    {"<mark>forgiveness</mark>"},
                    {},
                    true},
        // Seven letters with two adjacent letters swapped: one transposition.
        QualityCase{
            "EnglishTransposition", "en", "forgvie", {}, {}, {{"forgvie", "forgive"}}, true},
        // Six letters: one wrong letter is corrected, two are not.
        QualityCase{
            "EnglishSixLettersOneWrong", "en", "praxer", {}, {}, {{"praxer", "prayer"}}, true},
        QualityCase{"EnglishSixLettersTwoWrong", "en", "prxxer", {}, {}, {}, false},
        // Three letters get no suggestion.
        QualityCase{"EnglishThreeLetters", "en", "xqz", {}, {}, {}, false},
        // Two misspelt words: one correction each, in query order.
        QualityCase{"EnglishTwoCorrections",
                    "en",
                    "forgvie mercyful",
                    {},
                    {},
                    {{"forgvie", "forgive"}, {"mercyful", "merciful"}},
                    std::nullopt},
        // Indonesian spelling groups: "sholat" finds the "salat" of this translation.
        QualityCase{"IndonesianSholat", "id", "sholat", {{2, 3}}, {}, {}, true},
        QualityCase{"IndonesianShalat", "id", "shalat", {{2, 3}}, {}, {}, true},
        QualityCase{"IndonesianSalat", "id", "salat", {{2, 3}}, {"<mark>salat</mark>"}, {}, true},
        QualityCase{"IndonesianPenyayng",
                    "id",
                    "penyayng",
                    {{1, 1}},
                    {"<mark>Penyayang</mark>"},
                    {{"penyayng", "penyayang"}},
                    true},
        // "sembahyang" is the nearest term but only the Malay translation has it, so it
        // brings no rows here and the next candidate is reported.
        QualityCase{
            "IndonesianSembahyng", "id", "sembahyng", {}, {}, {{"sembahyng", "sembahan"}}, true},
        QualityCase{"MalaySembahyng",
                    "ms",
                    "sembahyng",
                    {{2, 3}},
                    {"<mark>sembahyang</mark>"},
                    {{"sembahyng", "sembahyang"}},
                    true},
        QualityCase{"MalayMahaEsa",
                    "ms",
                    "Maha Esa",
                    {{112, 1}},
                    {"<mark>Maha</mark> <mark>Esa</mark>"},
                    {},
                    true},
        QualityCase{"French", "fr", "patience", {{2, 153}}, {"<mark>patience</mark>"}, {}, true},
        // The full-text index folds Latin accents, and the marks follow it.
        QualityCase{"FrenchWithoutAccent",
                    "fr",
                    "misericordieux",
                    {{1, 1}},
                    {"<mark>Miséricordieux</mark>"},
                    {},
                    true},
        QualityCase{"Turkish", "tr", "sabır namaz", {{2, 45}}, {"<mark>Sabır</mark>"}, {}, true},
        QualityCase{"Russian",
                    "ru",
                    "Милостивого Милосердного",
                    {{1, 1}},
                    {"<mark>Милостивого</mark>", "<mark>Милосердного</mark>"},
                    {},
                    true},
        QualityCase{"Bengali", "bn", "আল্লাহর নামে", {{1, 1}}, {"<mark>আল্লাহর</mark>"}, {}, true},
        // Chinese: substrings, marked left to right without overlap.
        QualityCase{"Chinese",
                    "zh-Hans",
                    "至仁至慈",
                    {{1, 1}},
                    {"奉<mark>至仁至慈</mark>的安拉"},
                    {},
                    true},
        QualityCase{"ChineseOverlap",
                    "zh-Hans",
                    "至仁 仁至",
                    {{1, 1}},
                    {"奉<mark>至仁</mark>至慈"},
                    {},
                    true}),
    [](const auto& info) { return info.param.name; });

TEST(Quality, WordsThatNeverMeetGiveEitherRarerFirst) {
  // "elephant" is in one ayah; "camel" in many others, never with it.
  const SearchResult result =
      testing::search_in(testing::shared_search_store(), "en", "camel elephant");
  EXPECT_FALSE(result.all_words);
  ASSERT_GT(result.hits.size(), 2u);
  EXPECT_EQ(testing::places_of(result).front(), Place(105, 1));
}

TEST(Quality, PhraseRowsComeFirst) {
  // Many ayat hold "day", "of" and "recompense" apart; those with the phrase lead.
  const SearchResult result =
      testing::search_in(testing::shared_search_store(), "en", "day of recompense");
  ASSERT_GT(result.hits.size(), 3u);
  const std::string phrase = "<mark>Day</mark> <mark>of</mark> <mark>Recompense</mark>";
  EXPECT_NE(result.hits.front().translation.find(phrase), std::string::npos)
      << result.hits.front().translation;
  bool left_phrase = false;
  for (const auto& hit : result.hits) {
    const bool has = hit.translation.find(phrase) != std::string::npos;
    EXPECT_FALSE(has && left_phrase) << "phrase hit after a non-phrase hit: " << hit.translation;
    left_phrase |= !has;
  }
}

TEST(Quality, RepeatedWordIsOneWord) {
  auto& store = testing::shared_search_store();
  const SearchResult once = testing::search_in(store, "en", "patience");
  const SearchResult twice = testing::search_in(store, "en", "patience Patience PATIENCE");
  EXPECT_EQ(testing::places_of(once), testing::places_of(twice));
  EXPECT_EQ(once.hits, twice.hits);
}

TEST(Quality, ShortWordIsExactAndMarkedOnlyWhereEqual) {
  const SearchResult result = testing::search_in(testing::shared_search_store(), "en", "al");
  ASSERT_FALSE(result.hits.empty());
  for (const auto& hit : result.hits) {
    EXPECT_NE(hit.translation.find("<mark>"), std::string::npos) << hit.translation;
    EXPECT_EQ(hit.translation.find("<mark>Al-"), std::string::npos);
  }
}

TEST(Quality, AtMostAHundredHits) {
  const SearchResult result = testing::search_in(testing::shared_search_store(), "en", "allah");
  EXPECT_EQ(result.hits.size(), 100u);
  EXPECT_TRUE(result.all_words);
}

TEST(Quality, MarksOnlyInTranslationNeverInArabic) {
  const SearchResult result = testing::search_in(testing::shared_search_store(), "en", "mercy");
  ASSERT_FALSE(result.hits.empty());
  for (const auto& hit : result.hits) {
    EXPECT_EQ(hit.arabic.find("<mark>"), std::string::npos);
    EXPECT_NE(hit.translation.find("<mark>"), std::string::npos) << hit.translation;
    EXPECT_GT(hit.page, 0);
  }
}

std::string without_marks(std::string text) {
  for (const std::string_view mark : {std::string_view("<mark>"), std::string_view("</mark>")}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
  }
  return text;
}

TEST(Quality, HitsComeFromTheCurrentTranslationOnly) {
  // "patience" is a word of the English and the French translation alike.
  auto& store = testing::shared_search_store();
  const SearchResult result = testing::search_in(store, "fr", "patience");
  ASSERT_FALSE(result.hits.empty());
  auto conn = store.db().lock();
  for (const auto& hit : result.hits) {
    auto stmt = (*conn)->prepare(
        "SELECT text FROM translations WHERE key = 'french_montada' AND surah = ?1 AND ayah = ?2");
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->bind_all(hit.surah, hit.ayah));
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(without_marks(hit.translation), *stmt->text(0));
  }
}

TEST(Quality, NoTranslationForTheLocaleFindsNothing) {
  testing::SearchStore store;  // a private copy: its English rows are removed
  store.exec(
      "INSERT INTO translations_fts (translations_fts, rowid, text, key) "
      "SELECT 'delete', rowid, text, key FROM translations WHERE key = 'english_saheeh'");
  store.exec("DELETE FROM translations_stem_fts WHERE key = 'english_saheeh'");
  store.exec("DELETE FROM translations WHERE key = 'english_saheeh'");
  const SearchResult words = testing::search_in(store, "en", "mercy");
  EXPECT_TRUE(words.hits.empty());
  EXPECT_TRUE(words.corrections.empty());
  // Arabic hits still come, with an empty translation.
  const SearchResult arabic =
      testing::search_in(store, "en", "\u0627\u0644\u0631\u062d\u0645\u0646");
  ASSERT_FALSE(arabic.hits.empty());
  for (const auto& hit : arabic.hits) EXPECT_EQ(hit.translation, "");
}

}  // namespace
}  // namespace lumara
