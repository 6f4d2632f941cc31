// Query text can never act as FTS5 or SQL syntax: quotes, operators, column filters and
// the like are searched as words or ignored.
#include <gtest/gtest.h>

#include "search_support.h"
#include "text/stem.h"

namespace lumara {
namespace {

struct InjectionCase {
  const char* name;
  const char* locale;
  std::string query;
};

class Injection : public ::testing::TestWithParam<InjectionCase> {};

std::string plain_words(std::string_view query) {
  std::string out;
  for (const auto& word : tokenise(query)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// The query gives exactly what its words give when typed plainly: whatever syntax it
// holds had no effect.
TEST_P(Injection, SearchedAsPlainWords) {
  const auto& c = GetParam();
  auto& store = testing::shared_search_store();
  store.set_locale(c.locale);
  Result<SearchResult> result;
  {
    auto conn = store.db().lock();
    result = search_text(**conn, c.query);
  }
  ASSERT_TRUE(result) << result.error().detail();
  const SearchResult plain = testing::search_in(store, c.locale, plain_words(c.query));
  EXPECT_EQ(result->hits, plain.hits) << c.query;
  EXPECT_EQ(result->all_words, plain.all_words);
  EXPECT_EQ(result->corrections, plain.corrections);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Injection,
    ::testing::Values(InjectionCase{"Quote", "en", "\""}, InjectionCase{"Star", "en", "*"},
                      InjectionCase{"PrefixStar", "en", "merc*"},
                      InjectionCase{"Near", "en", "NEAR(mercy forgiveness)"},
                      InjectionCase{"NearWithDistance", "en", "NEAR(mercy forgiveness, 2)"},
                      InjectionCase{"ColumnFilter", "en", "text:allah"},
                      InjectionCase{"KeyFilter", "en", "key:english_saheeh mercy"},
                      InjectionCase{"ColumnSet", "en", "{text key}: mercy"},
                      InjectionCase{"Or", "en", "mercy OR elephant"},
                      InjectionCase{"And", "en", "mercy AND elephant"},
                      InjectionCase{"Not", "en", "mercy NOT allah"},
                      InjectionCase{"OperatorAlone", "en", "OR"},
                      InjectionCase{"OpenParenthesis", "en", "("},
                      InjectionCase{"Parentheses", "en", "(mercy) (allah"},
                      InjectionCase{"Caret", "en", "^mercy"},
                      InjectionCase{"Minus", "en", "-mercy"},
                      InjectionCase{"Plus", "en", "mercy + forgiveness"},
                      InjectionCase{"UnbalancedQuote", "en", "\"mercy"},
                      InjectionCase{"UnbalancedQuoteAfter", "en", "mercy\" of"},
                      InjectionCase{"QuotedPhrase", "en", "\"lord of the worlds\""},
                      InjectionCase{"SqlComment", "en", "mercy'; DROP TABLE ayat; --"},
                      InjectionCase{"IndonesianGroupWord", "id", "(sholat) OR \"dzikir\"*"},
                      InjectionCase{"ChineseWithSyntax", "zh-Hans", "\"安拉\" OR 至仁*"},
                      InjectionCase{"RussianNear", "ru", "NEAR(Аллах милость)"}),
    [](const auto& info) { return info.param.name; });

TEST(Injection, OperatorsAreWordsNotOperators) {
  auto& store = testing::shared_search_store();
  // As FTS5 syntax "NOT allah" would keep out every ayah naming Allah; as words, the
  // hits hold "not" and "Allāh" besides "mercy".
  const SearchResult result = testing::search_in(store, "en", "mercy NOT allah");
  ASSERT_FALSE(result.hits.empty());
  EXPECT_TRUE(result.all_words);
  for (const auto& hit : result.hits) {
    const bool names_allah = hit.translation.find("All\u0101h") != std::string::npos ||
                             hit.translation.find("Allah") != std::string::npos;
    EXPECT_TRUE(names_allah) << hit.translation;
  }
  // A lone "NOT" or "OR" would be an FTS5 syntax error.
  EXPECT_FALSE(testing::search_in(store, "en", "NOT").hits.empty());
}

TEST(Injection, SqlTextLeavesTablesAlone) {
  auto& store = testing::shared_search_store();
  testing::search_in(store, "en", "x'); DELETE FROM ayat; --");
  testing::search_in(store, "en", "\u0627'); DELETE FROM ayat; --");
  auto conn = store.db().lock();
  auto stmt = (*conn)->prepare("SELECT count(*) FROM ayat");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(*stmt->integer(0), 6236);
}

}  // namespace
}  // namespace lumara
