/*
 * Tests the front end that turns typed text into a full-text query. analyse_query trims the raw
 * text, decides whether it is empty, Arabic or for the translation, and cuts it to 120 characters,
 * flagging the cut. term_expression, fts_string and phrase_expression build FTS5 match strings in
 * which every word sits inside double quotes with any inner quote doubled, so the text can only
 * ever be a string. query_words splits, lowercases and dedups the words and keeps the first
 * twelve, each with its stem and variants.
 */
#include "search/query.h"

#include <gtest/gtest.h>

#include <string>

#include "search/fts_query.h"
#include "search/translation_search.h"

namespace lumara {
namespace {

// truncated defaults to false, so only the cases where the query is over the limit have to set it.
struct AnalysisCase {
  const char* name;
  std::string query;
  QueryKind kind;
  std::string text;
  bool truncated = false;
};

class Analysis : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(Analysis, KindAndTrimmedText) {
  const auto& c = GetParam();
  const AnalysedQuery analysed = analyse_query(c.query);
  EXPECT_EQ(analysed.kind, c.kind);
  EXPECT_EQ(analysed.text, c.text);
  EXPECT_EQ(analysed.truncated, c.truncated);
}

// Exactly the 120-character limit, so one more character of any kind pushes a query over it.
const std::string k120(120, 'a');

INSTANTIATE_TEST_SUITE_P(
    Queries, Analysis,
    ::testing::Values(
        AnalysisCase{"Empty", "", QueryKind::Empty, ""},
        AnalysisCase{"OnlySpaces", "   \t\n ", QueryKind::Empty, ""},
        // U+00A0 and U+3000 are Unicode white space too.
        AnalysisCase{"OnlyUnicodeSpaces", "\u00a0\u3000", QueryKind::Empty, ""},
        AnalysisCase{"Trimmed", "  mercy \n", QueryKind::Translation, "mercy"},
        AnalysisCase{"InnerSpacesKept", "\u00a0day  of\u3000", QueryKind::Translation, "day  of"},
        AnalysisCase{"At120", "  " + k120 + " ", QueryKind::Translation, k120},
        // A longer query is cut to its first 120 characters, trimmed again, and says so.
        AnalysisCase{"Over120", k120 + "b", QueryKind::Translation, k120, true},
        AnalysisCase{"CutAtASpace", std::string(119, 'a') + " bc", QueryKind::Translation,
                     std::string(119, 'a'), true},
        AnalysisCase{"CutArabicByCharacters",
                     [] {
                       // Each U+0628 is two bytes in UTF-8, so 130 of them are 260 bytes; the
                       // expected text keeps 120 letters (240 bytes), which shows the cut falls on
                       // a character boundary.
                       std::string s;
                       for (int i = 0; i < 130; ++i) s += "\u0628";
                       return s;
                     }(),
                     QueryKind::Arabic,
                     [] {
                       std::string s;
                       for (int i = 0; i < 120; ++i) s += "\u0628";
                       return s;
                     }(),
                     true},
        // 120 Arabic letters are 240 bytes: the limit counts characters.
        AnalysisCase{"Arabic120",
                     [] {
                       // 120 alefs are 240 bytes yet sit exactly at the limit, so truncated must
                       // stay false; a limit counted in bytes would cut them.
                       std::string s;
                       for (int i = 0; i < 120; ++i) s += "\u0627";
                       return s;
                     }(),
                     QueryKind::Arabic,
                     [] {
                       std::string s;
                       for (int i = 0; i < 120; ++i) s += "\u0627";
                       return s;
                     }()},
        AnalysisCase{"ArabicWord", "\u0627\u0644\u0631\u062d\u0645\u0646", QueryKind::Arabic,
                     "\u0627\u0644\u0631\u062d\u0645\u0646"},
        AnalysisCase{"MixedGoesToArabic", "mercy \u0631", QueryKind::Arabic, "mercy \u0631"},
        AnalysisCase{"ArabicCommaIsNotArabic", "day\u060c night", QueryKind::Translation,
                     "day\u060c night"},
        AnalysisCase{"HarakaAloneIsNotArabic", "\u064e", QueryKind::Translation, "\u064e"},
        AnalysisCase{"RangeStart", "\u0620", QueryKind::Arabic, "\u0620"},
        AnalysisCase{"SecondRange", "\u066e", QueryKind::Arabic, "\u066e"},
        AnalysisCase{"SecondRangeEnd", "\u06d3", QueryKind::Arabic, "\u06d3"},
        AnalysisCase{"BetweenRanges", "\u06d4", QueryKind::Translation, "\u06d4"},
        AnalysisCase{"ThirdRange", "\u06ff", QueryKind::Arabic, "\u06ff"},
        AnalysisCase{"ArabicIndicDigit", "\u0663", QueryKind::Translation, "\u0663"},
        AnalysisCase{"MalformedBytesKept", " \xff ", QueryKind::Translation, "\xff"}),
    [](const auto& info) { return info.param.name; });

struct ExpressionCase {
  const char* name;
  std::string word;
  StemmerKind kind;
  std::string expression;
};

// Words of three or more characters become a quoted prefix term ("day"*), and shorter ones an
// exact quoted term. For Indonesian only, a word that is in a spelling group, or is a prefix of a
// member, expands to an OR of every member of that group.
class Expression : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(Expression, TermExpression) {
  EXPECT_EQ(term_expression(GetParam().word, GetParam().kind), GetParam().expression);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Expression,
    ::testing::Values(
        ExpressionCase{"Prefix", "rahmat", StemmerKind::Indonesian, "\"rahmat\"*"},
        ExpressionCase{"ShortExact", "al", StemmerKind::English, "\"al\""},
        ExpressionCase{"ThreeCharacters", "day", StemmerKind::English, "\"day\"*"},
        // Characters, not bytes: two Cyrillic letters are four bytes.
        ExpressionCase{"ShortCyrillic", "от", StemmerKind::Russian, "\"от\""},
        ExpressionCase{"GroupByMember", "sholat", StemmerKind::Indonesian,
                       "(\"salat\"* OR \"shalat\"* OR \"sholat\"*)"},
        ExpressionCase{"GroupByPrefix", "dzik", StemmerKind::Indonesian,
                       "(\"zikir\"* OR \"dzikir\"*)"},
        ExpressionCase{"GroupWithApostrophe", "mumin", StemmerKind::Indonesian,
                       "(\"mukmin\"* OR \"mu'min\"* OR \"mumin\"*)"},
        ExpressionCase{"ShortWordNeedsEquality", "wu", StemmerKind::Indonesian, "\"wu\""},
        ExpressionCase{"GroupsOnlyForIndonesian", "sholat", StemmerKind::None, "\"sholat\"*"},
        ExpressionCase{"QuoteDoubled", "a\"b", StemmerKind::English, "\"a\"\"b\"*"}),
    [](const auto& info) { return info.param.name; });

// The whole argument becomes one quoted string with each quote doubled, so "a \"NEAR\" b" stays a
// single literal and NEAR never acts as an operator.
TEST(FtsString, DoublesQuotes) {
  EXPECT_EQ(fts_string("text"), "\"text\"");
  EXPECT_EQ(fts_string("\""), "\"\"\"\"");
  EXPECT_EQ(fts_string("a \"NEAR\" b"), "\"a \"\"NEAR\"\" b\"");
}

// The stray quote in "of\"" does not appear in the result: the three words come out joined by
// single spaces inside one pair of quotes.
TEST(PhraseExpression, JoinsWordsWithoutQuotes) {
  const std::vector<std::string> words = {"day", "of\"", "judgement"};
  EXPECT_EQ(phrase_expression(words), "\"day of judgement\"");
}

// "Mercy", "mercy" and "MERCY" fold to the single word "mercy", and "a" through "k" add eleven
// more, making twelve; "l" and "m" are dropped. The kept word carries its English stem "merci" and
// the list of variants {"mercy"}.
TEST(QueryWords, FirstTwelveDistinctInOrder) {
  const auto words =
      query_words("Mercy mercy MERCY a b c d e f g h i j k l m", StemmerKind::English);
  std::vector<std::string> seen;
  for (const auto& w : words) seen.push_back(w.word);
  EXPECT_EQ(seen, (std::vector<std::string>{"mercy", "a", "b", "c", "d", "e", "f", "g", "h", "i",
                                            "j", "k"}));
  EXPECT_EQ(words.front().stem, "merci");
  EXPECT_EQ(words.front().variants, std::vector<std::string>{"mercy"});
}

// Quotes, colons, parentheses, '*', '-', '^' and '+' only split the text into words; "NEAR"
// survives as the lowercase word "near", not as an operator.
TEST(QueryWords, SyntaxCharactersAreNotWords) {
  const auto words = query_words("\"text:allah\" NEAR(a* -b) ^c +d", StemmerKind::English);
  std::vector<std::string> seen;
  for (const auto& w : words) seen.push_back(w.word);
  EXPECT_EQ(seen, (std::vector<std::string>{"text", "allah", "near", "a", "b", "c", "d"}));
}

}  // namespace
}  // namespace lumara
