#include "search/highlight.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

struct MarkCase {
  const char* name;
  std::string text;
  std::vector<MarkTerm> terms;
  StemmerKind kind;
  std::string expected;
};

class MarkWords : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkWords, Marks) {
  const auto& c = GetParam();
  EXPECT_EQ(mark_words(c.text, c.terms, c.kind), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkWords,
    ::testing::Values(
        // The hyphen ends a text word.
        MarkCase{"HyphenEndsWord",
                 "the Mercy-giving",
                 {{{"mercy"}, "merci"}},
                 StemmerKind::English,
                 "the <mark>Mercy</mark>-giving"},
        // Prefix of 3+ characters, in any case; the stem reaches "merciful".
        MarkCase{"PrefixAndStem",
                 "Merciful and mercy, mercies.",
                 {{{"mercy"}, "merci"}},
                 StemmerKind::English,
                 "<mark>Merciful</mark> and <mark>mercy</mark>, <mark>mercies</mark>."},
        // Shorter words only where a text word equals them.
        MarkCase{"ShortWordEquals",
                 "al alif Al-Baqarah",
                 {{{"al"}, "al"}},
                 StemmerKind::English,
                 "<mark>al</mark> alif <mark>Al</mark>-Baqarah"},
        // Corrections mark where they match too.
        MarkCase{"Variants",
                 "He is Merciful.",
                 {{{"mercyful", "merciful"}, "mercy"}},
                 StemmerKind::English,
                 "He is <mark>Merciful</mark>."},
        // An Indonesian group member other than the word is marked only by the rule.
        MarkCase{"GroupMemberNotMarked",
                 "melaksanakan salat dan sholat",
                 {{{"sholat"}, "sholat"}},
                 StemmerKind::Indonesian,
                 "melaksanakan salat dan <mark>sholat</mark>"},
        MarkCase{"NonLatin",
                 "Хвала Аллаху, Господу миров,",
                 {{{"аллах"}, "аллах"}},
                 StemmerKind::Russian,
                 "Хвала <mark>Аллаху</mark>, Господу миров,"},
        MarkCase{"FootnoteMarkers",
                 "menginfakkan[1] sebagian",
                 {{{"menginfak"}, "menginfak"}},
                 StemmerKind::Indonesian,
                 "<mark>menginfakkan</mark>[1] sebagian"},
        MarkCase{"MalformedBytesCopied",
                 "a\xff mercy",
                 {{{"mercy"}, "merci"}},
                 StemmerKind::English,
                 "a\xff <mark>mercy</mark>"},
        // The search folds Latin diacritics, so the marks do too: either way round.
        MarkCase{"AccentsFoldedInText",
                 "rendront éternel. Éternels, éternité",
                 {{{"eternel"}, "eternel"}},
                 StemmerKind::French,
                 "rendront <mark>éternel</mark>. <mark>Éternels</mark>, éternité"},
        MarkCase{"AccentsFoldedInQuery",
                 "il est eternel",
                 {{{"éternel"}, "éternel"}},
                 StemmerKind::French,
                 "il est <mark>eternel</mark>"},
        MarkCase{"TurkishLetters",
                 "Şükür ve hamd",
                 {{{"sukur"}, "sukur"}},
                 StemmerKind::Turkish,
                 "<mark>Şükür</mark> ve hamd"},
        // Cyrillic й is a letter of its own, for the index as for the marks.
        MarkCase{"CyrillicBreveKept",
                 "мой и мои",
                 {{{"мои"}, "мои"}},
                 StemmerKind::Russian,
                 "мой и <mark>мои</mark>"},
        MarkCase{"NothingMatches",
                 "Praise be to God",
                 {{{"mercy"}, "merci"}},
                 StemmerKind::English,
                 "Praise be to God"}),
    [](const auto& info) { return info.param.name; });

struct SubstringCase {
  const char* name;
  std::string text;
  std::vector<std::string> words;
  std::string expected;
};

class MarkSubstrings : public ::testing::TestWithParam<SubstringCase> {};

TEST_P(MarkSubstrings, Marks) {
  const auto& c = GetParam();
  EXPECT_EQ(mark_substrings(c.text, c.words), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkSubstrings,
    ::testing::Values(
        SubstringCase{
            "Every", "安拉说，安拉是", {"安拉"}, "<mark>安拉</mark>说，<mark>安拉</mark>是"},
        // Overlapping occurrences: the earlier one wins.
        SubstringCase{"EarlierWins", "真主至仁", {"主至", "真主"}, "<mark>真主</mark>至仁"},
        // At the same start the longer one wins.
        SubstringCase{"LongerWins", "真主至仁", {"真主", "真主至"}, "<mark>真主至</mark>仁"},
        SubstringCase{
            "Adjacent", "真主至仁", {"真主", "至仁"}, "<mark>真主</mark><mark>至仁</mark>"},
        SubstringCase{"None", "真主至仁", {"天"}, "真主至仁"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumara
