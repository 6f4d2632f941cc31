/*
 * Tests the Arabic search forms. search_words splits text into normalised words with byte offsets
 * into the original, leaves out tokens with no letter, and drops the superscript alef or reads it
 * as alef, as DaggerAlef selects. query_search_form normalises a typed query. basmalah_words
 * counts the leading basmalah words to leave out of an ayah 1. ayah_search_forms gives the
 * uthmani, alef and simple forms without them. align_words pairs the words of one spelling with
 * word ranges of another. Each parameterised suite names its cases through PrintTo and the name
 * lambda.
 */
#include "text/search_forms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumara {
namespace {

// Keeps only the forms, so comparisons ignore offsets.
std::vector<std::string> forms_of(const std::vector<SearchWord>& words) {
  std::vector<std::string> out;
  for (const auto& word : words) out.push_back(word.form);
  return out;
}

TEST(SearchWords, LeaveOutTokensWithoutALetterAndKeepByteOffsets) {
  // لَا رَيْبَ ۛ فِيهِ ۛ: the stand-alone pause marks are tokens of their own.
  const std::string text =
      "\u0644\u064e\u0627 \u0631\u064e\u064a\u0652\u0628\u064e \u06db "
      "\u0641\u0650\u064a\u0647\u0650 \u06db";
  // The two U+06DB tokens have no letter, so three words remain.
  const auto words = search_words(text, DaggerAlef::Dropped);
  EXPECT_EQ(forms_of(words),
            (std::vector<std::string>{"\u0644\u0627", "\u0631\u064a\u0628", "\u0641\u064a\u0647"}));
  ASSERT_EQ(words.size(), 3u);
  // begin and end are byte offsets into the original, so the slice keeps the harakat that the form
  // drops.
  EXPECT_EQ(text.substr(words[2].begin, words[2].end - words[2].begin),
            "\u0641\u0650\u064a\u0647\u0650");
  // The rub el hizb and the sajdah sign are not words either.
  EXPECT_TRUE(search_words("\u06de \u06e9", DaggerAlef::Dropped).empty());
}

TEST(SearchWords, SuperscriptAlefDroppedOrReadAsAlef) {
  const std::string rahman =
      "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0640\u0670\u0646\u0650";
  // The tatweel goes in both modes; AsAlef turns the superscript alef into a plain alef, one
  // letter more than Dropped.
  EXPECT_EQ(forms_of(search_words(rahman, DaggerAlef::Dropped)),
            std::vector<std::string>{"\u0627\u0644\u0631\u062d\u0645\u0646"});
  EXPECT_EQ(forms_of(search_words(rahman, DaggerAlef::AsAlef)),
            std::vector<std::string>{"\u0627\u0644\u0631\u062d\u0645\u0627\u0646"});
}

struct QueryCase {
  const char* name;
  std::string query;
  std::string form;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.name;
}

class QueryForm : public ::testing::TestWithParam<QueryCase> {};

// Words are normalised, runs of any white space become one space, and the ends are trimmed.
TEST_P(QueryForm, NormalisedWordsJoinedBySingleSpaces) {
  EXPECT_EQ(query_search_form(GetParam().query), GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryForm,
    ::testing::Values(
        QueryCase{"HarakatAndAlefForms",
                  "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0670\u0646",
                  "\u0627\u0644\u0631\u062d\u0645\u0646"},
        QueryCase{"HamzaAlefs", "\u0625\u0633\u0645\u0627\u0639\u064a\u0644",
                  "\u0627\u0633\u0645\u0627\u0639\u064a\u0644"},
        QueryCase{"AlefMaksura", "\u0645\u0648\u0633\u0649", "\u0645\u0648\u0633\u064a"},
        // LIKE's wildcards are not searched for.
        QueryCase{"Wildcards", "%\u0642_", "\u0642"},
        // Runs of white space of any kind become one space; ends are trimmed.
        QueryCase{"SpacesCollapsed", " \u0644\u0627\u00a0\u00a0\u0631\u064a\u0628\t",
                  "\u0644\u0627 \u0631\u064a\u0628"},
        // A pause mark typed between the words is dropped like the text's own.
        QueryCase{"PauseMarkBetween", "\u0631\u064a\u0628 \u06db \u0641\u064a\u0647",
                  "\u0631\u064a\u0628 \u0641\u064a\u0647"},
        QueryCase{"NothingLeft", "\u064e \u0640 %", ""}),
    [](const auto& info) { return info.param.name; });

// Ayah 1 of surah 2 loses its four basmalah words; ayah 1 of surah 1 and of surah 9 and any ayah 2
// keep all their words.
TEST(Basmalah, LeftOutOfAyahOneOfMostSurahs) {
  const std::string opening =
      "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064e\u0647\u0650 "
      "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0640\u0670\u0646\u0650 "
      "\u0671\u0644\u0631\u0651\u064e\u062d\u0650\u064a\u0645\u0650 ";
  // After the basmalah, the ayah's own text, whose maddah marks normalisation drops.
  const std::string alif_lam_mim = "\u0627\u0644\u0653\u0645\u0653";
  for (const auto dagger : {DaggerAlef::Dropped, DaggerAlef::AsAlef}) {
    const auto words = search_words(opening + alif_lam_mim, dagger);
    EXPECT_EQ(basmalah_words(2, 1, words), 4u);
    EXPECT_EQ(basmalah_words(1, 1, words), 0u);  // there it is the ayah
    EXPECT_EQ(basmalah_words(9, 1, words), 0u);
    EXPECT_EQ(basmalah_words(2, 2, words), 0u);
  }
  // The Simple Clean spelling and the variant with a shadda on the first letter.
  EXPECT_EQ(basmalah_words(3, 1,
                           search_words("\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 "
                                        "\u0627\u0644\u0631\u062d\u0645\u0646 "
                                        "\u0627\u0644\u0631\u062d\u064a\u0645 \u0627\u0644\u0645",
                                        DaggerAlef::Dropped)),
            4u);
  // Puts a shadda on the first word and keeps the other three, then follows them with a word of
  // surah 95's ayah 1.
  const std::string with_shadda = "\u0628\u0651\u0650\u0633\u0652\u0645\u0650 " +
                                  opening.substr(opening.find(' ') + 1) +
                                  "\u0648\u0627\u0644\u062a\u064a\u0646";
  EXPECT_EQ(basmalah_words(95, 1, search_words(with_shadda, DaggerAlef::Dropped)), 4u);
  // An ayah 1 that does not open with the basmalah keeps all its words.
  EXPECT_EQ(basmalah_words(2, 1,
                           search_words(alif_lam_mim + " " + alif_lam_mim + " " + alif_lam_mim +
                                            " " + alif_lam_mim,
                                        DaggerAlef::Dropped)),
            0u);

  // All three forms lose the basmalah and keep only the normalised alif-lam-mim.
  const AyahSearchForms forms = ayah_search_forms(2, 1, opening + alif_lam_mim,
                                                  "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 "
                                                  "\u0627\u0644\u0631\u062d\u0645\u0646 "
                                                  "\u0627\u0644\u0631\u062d\u064a\u0645 "
                                                  "\u0627\u0644\u0645");
  EXPECT_EQ(forms.uthmani, "\u0627\u0644\u0645");
  EXPECT_EQ(forms.alef, "\u0627\u0644\u0645");
  EXPECT_EQ(forms.simple, "\u0627\u0644\u0645");
}

std::vector<SearchWord> words(const std::string& text) {
  return search_words(text, DaggerAlef::Dropped);
}

struct AlignCase {
  const char* name;
  std::string from;
  std::string to;
  // For each word of `from`, a half-open range of word indices in `to`.
  std::vector<WordSpan> spans;
};

void PrintTo(const AlignCase& c, std::ostream* os) {
  *os << c.name;
}

class Align : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Align, PairsWordsOfTwoSpellings) {
  EXPECT_EQ(align_words(words(GetParam().from), words(GetParam().to)), GetParam().spans);
}

// TwoWordsJoined maps both `from` words to the one joined word, OneWordSplit maps one word to two,
// and NothingToPairWith gives the empty range {0, 0}.
INSTANTIATE_TEST_SUITE_P(
    Cases, Align,
    ::testing::Values(
        // الزكاة / الزكوة and الصلاة / الصلوة: alef written as waw.
        AlignCase{"WawForAlef",
                  "\u0627\u0644\u0635\u0644\u0627\u0629 \u0627\u0644\u0632\u0643\u0627\u0629",
                  "\u0627\u0644\u0635\u0644\u0648\u0629 \u0627\u0644\u0632\u0643\u0648\u0629",
                  {{0, 1}, {1, 2}}},
        // يا أيها الذين / يايها الذين: two words joined in one.
        AlignCase{"TwoWordsJoined",
                  "\u064a\u0627 \u0623\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646",
                  "\u064a\u0627\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646",
                  {{0, 1}, {0, 1}, {1, 2}}},
        AlignCase{"OneWordSplit",
                  "\u064a\u0627\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646",
                  "\u064a\u0627 \u0623\u064a\u0647\u0627 \u0627\u0644\u0630\u064a\u0646",
                  {{0, 2}, {2, 3}}},
        // الليل / اليل: a doubled letter written once.
        AlignCase{"DoubledLetter",
                  "\u0627\u0644\u0644\u064a\u0644 \u0648\u0627\u0644\u0646\u0647\u0627\u0631",
                  "\u0627\u0644\u064a\u0644 \u0648\u0627\u0644\u0646\u0647\u0627\u0631",
                  {{0, 1}, {1, 2}}},
        // يبسط / يبصط: where the skeletons part, the words between are paired with
        // the words between, and the rest pairs again.
        AlignCase{"PartAndMeetAgain",
                  "\u0648\u064a\u0628\u0633\u0637 \u0648\u0627\u0644\u064a\u0647",
                  "\u0648\u064a\u0628\u0635\u0637 \u0648\u0627\u0644\u064a\u0647",
                  {{0, 1}, {1, 2}}},
        AlignCase{"NothingToPairWith", "\u0628", "", {{0, 0}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumara
