// The search, history and clear_history commands.
#include "search/history.h"

#include <gtest/gtest.h>

#include "search_store.h"

namespace lumara {
namespace {

// Every test in the suite shares one search store, built once. SetUp empties the history before
// each test, so a test never sees rows that another one left behind, and each can expect an exact
// list.
class History : public ::testing::Test {
 protected:
  // The store is set to the English locale, so every search in these tests runs against the
  // English translation.
  static void SetUpTestSuite() {
    store_ = new testing::SearchStore();
    store_->set_locale("en");
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  // If the history cannot be cleared, ASSERT_TRUE stops the test before its body runs, rather than
  // letting it work on stale rows.
  void SetUp() override { ASSERT_TRUE(clear_history(db())); }

  static DbState& db() { return store_->db(); }
  // Both helpers turn an error result into an exception carrying its detail. GoogleTest reports an
  // uncaught exception as a test failure, so the tests can use the Json directly.
  static Json history_now() {
    auto listed = history(db());
    if (!listed) throw std::runtime_error(listed.error().detail());
    return *listed;
  }
  static Json search_now(const std::string& query, bool remember) {
    auto result = search(db(), query, remember);
    if (!result) throw std::runtime_error(result.error().detail());
    return *result;
  }

  // Allocated in SetUpTestSuite and deleted in TearDownTestSuite, so it is non-null only while the
  // suite runs.
  static testing::SearchStore* store_;
};

testing::SearchStore* History::store_ = nullptr;

// The keys are collected in the order items() yields them and compared as vectors, so both their
// names and that order must match. "mercyful" also brings the correction to "merciful".
TEST_F(History, ResultHasTheDocumentedShape) {
  const Json result = search_now("mercyful", false);
  ASSERT_TRUE(result.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"hits", "all_words", "corrections", "total", "truncated"}));
  ASSERT_FALSE(result["hits"].empty());
  std::vector<std::string> hit_keys;
  for (const auto& [key, value] : result["hits"][0].items()) hit_keys.push_back(key);
  EXPECT_EQ(hit_keys, (std::vector<std::string>{"surah", "ayah", "page", "arabic", "translation",
                                                "arabic_marks"}));
  EXPECT_TRUE(result["hits"][0]["arabic_marks"].is_array());
  EXPECT_TRUE(result["total"].is_number_unsigned());
  EXPECT_EQ(result["truncated"], false);
  EXPECT_TRUE(result["hits"][0]["surah"].is_number_unsigned());
  EXPECT_TRUE(result["all_words"].is_boolean());
  EXPECT_EQ(result["corrections"], Json::parse(R"([{"from":"mercyful","to":"merciful"}])"));
}

TEST_F(History, RememberedOnlyWhenAsked) {
  search_now("mercy", false);
  EXPECT_EQ(history_now(), Json::array());
  search_now("mercy", true);
  EXPECT_EQ(history_now(), Json::array({"mercy"}));
}

// The leading and trailing spaces are trimmed off before storing. Repeating "mercy" moves it to
// the front instead of adding a second row, which gives ["mercy", "patience"].
TEST_F(History, StoresTheTrimmedQueryOnceNewestFirst) {
  search_now("  mercy  ", true);
  search_now("patience", true);
  search_now("mercy", true);
  EXPECT_EQ(history_now(), Json::array({"mercy", "patience"}));
}

TEST_F(History, NothingFoundOrBlankIsNotRemembered) {
  search_now("prxxer", true);   // no hits
  search_now("   ", true);      // blank
  search_now("xqz qqq", true);  // no hits either
  EXPECT_EQ(history_now(), Json::array());
}

// Thirty-one searches against a cap of thirty drop the oldest one, "mercy", so the list runs from
// "mother" back to "patience". "light", still on the list, then moves to the top while the size
// stays at thirty.
TEST_F(History, KeepsThirtyNewestDistinct) {
  // 31 different queries that each find something: ayah numbers of surah 2 in Arabic
  // would not do (digits are not searched), so use words of the translation.
  const std::vector<std::string> words = {
      "mercy",   "patience", "prayer",  "light",   "water",   "garden", "fire",  "earth",
      "heaven",  "night",    "day",     "sun",     "moon",    "star",   "sea",   "mountain",
      "tree",    "fruit",    "rain",    "wind",    "cattle",  "book",   "truth", "guidance",
      "forgive", "charity",  "fasting", "pilgrim", "prophet", "angel",  "mother"};
  ASSERT_EQ(words.size(), 31u);
  for (const auto& word : words) search_now(word, true);
  const Json listed = history_now();
  ASSERT_EQ(listed.size(), 30u);
  EXPECT_EQ(listed.front(), "mother");
  EXPECT_EQ(listed.back(), "patience");  // "mercy", the oldest, is gone
  // Searching an older one again moves it to the top without a second row.
  search_now("light", true);
  const Json again = history_now();
  EXPECT_EQ(again.size(), 30u);
  EXPECT_EQ(again.front(), "light");
  EXPECT_EQ(std::count(again.begin(), again.end(), Json("light")), 1);
}

// On success clear_history gives a null Json rather than an empty array.
TEST_F(History, ClearEmptiesIt) {
  search_now("mercy", true);
  const auto cleared = clear_history(db());
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->is_null());
  EXPECT_EQ(history_now(), Json::array());
}

// The raw column is read straight from the table. Twenty characters ending in 'Z' fits an ISO 8601
// UTC time given to whole seconds.
TEST_F(History, TimestampIsUtc) {
  search_now("mercy", true);
  auto conn = db().lock();
  auto stmt = (*conn)->prepare("SELECT searched_at FROM search_history");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  const std::string at = *stmt->text(0);
  EXPECT_EQ(at.size(), 20u) << at;
  EXPECT_EQ(at.back(), 'Z') << at;
}

// A private TempStore is used because dropping search_history would break the shared store. Both
// commands must then fail, and history must report ErrorCode::Database with a detail starting
// "database: ".
TEST(HistoryErrors, DatabaseErrorsAreReported) {
  testing::TempStore store;
  {
    // The lock is held only inside this block, so it is released before history and clear_history
    // go through the same db.
    auto conn = store.db->lock();
    ASSERT_TRUE((*conn)->exec("DROP TABLE search_history"));
  }
  auto listed = history(*store.db);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code(), ErrorCode::Database);
  EXPECT_TRUE(listed.error().detail().starts_with("database: ")) << listed.error().detail();
  EXPECT_FALSE(clear_history(*store.db));
}

}  // namespace
}  // namespace lumara
