/*
 * Tests the reading queries ayat, surahs, mushaf_page and surah_names. Most run against a
 * temporary store that the fixture fills with raw SQL before each test. ayat returns JSON text,
 * which testing::parsed turns into values. The other queries return JSON values directly, and
 * failures come back as CoreError with code invalid or database.
 */
#include <gtest/gtest.h>

#include "core/reading.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

// A store with a handful of rows written directly: surah 1 complete (7 ayat, the
// English translation of 1:1–1:6 only, footnotes on 1:2) and spans on 1:1 and 1:2.
class ReadingTest : public ::testing::Test {
 protected:
  // Surah 2 gets a surahs row but no ayat, so its 286-ayah range can be checked with no rows
  // behind it.
  void SetUp() override {
    auto conn = store.db->lock();
    ASSERT_TRUE(conn);
    std::string sql =
        "INSERT INTO surahs VALUES (1, 'الفاتحة', 'Al-Fatihah', 'Al-Faatiha', 'Pembukaan', "
        "'meccan', 7, 1);"
        "INSERT INTO surahs VALUES (2, 'البقرة', 'Al-Baqarah', 'Al-Baqara', 'Sapi', 'medinan', "
        "286, 2);";
    for (int a = 1; a <= 7; ++a) {
      const auto n = std::to_string(a);
      sql += "INSERT INTO ayat (surah, ayah, text, norm, page, juz) VALUES (1, " + n + ", 'text " +
             n + "', 'norm', 1, 1);";
      // Ayah 7 has no translation in either language, so its translation and footnotes come back
      // null. Among the English rows only 1:2 has footnote text, and the others store an empty
      // string.
      if (a <= 6) {
        sql +=
            "INSERT INTO translations (key, surah, ayah, text, footnotes) VALUES "
            "('english_saheeh', 1, " +
            n + ", 'en " + n + "', '" + (a == 2 ? "[1] note" : "") + "');";
        sql +=
            "INSERT INTO translations (key, surah, ayah, text) VALUES ('indonesian_affairs', 1, " +
            n + ", 'id " + n + "');";
      }
    }
    // The 1:1 spans are inserted with start 16 before start 7, so any ordering in the reply must
    // come from the query. Mushaf page 2 holds text that is not JSON.
    sql +=
        "INSERT INTO tajweed VALUES (1, 2, 'madd_2', 9, 10);"
        "INSERT INTO tajweed VALUES (1, 1, 'lam_shamsiyyah', 16, 17);"
        "INSERT INTO tajweed VALUES (1, 1, 'hamzat_wasl', 7, 8);"
        "INSERT INTO tajweed VALUES (1, 9, 'madd_2', 1, 2);"  // no such ayah: dropped
        "INSERT INTO starred VALUES (1, 3, 't');"
        "INSERT INTO settings VALUES ('locale', 'en');"
        "INSERT INTO mushaf_pages VALUES (1, '[{\"line\":1,\"a\":[1]}]');"
        "INSERT INTO mushaf_pages VALUES (2, 'not json');";
    ASSERT_TRUE((*conn)->exec(sql.c_str()));
  }
  testing::TempStore store;
};

// Spans come sorted by start, each written as rule, start, end. A missing translation row gives
// null, while a stored empty footnote stays "". With tajweed off, the field is still present as an
// empty array.
TEST_F(ReadingTest, AyatRowsCarryTranslationStarsAndSortedSpans) {
  auto rows = testing::parsed(ayat(*store.db, 1, 1, 300, true));
  ASSERT_TRUE(rows) << rows.error().detail();
  ASSERT_EQ(rows->size(), 7u);
  EXPECT_EQ(
      (*rows)[0].dump(),
      R"({"surah":1,"ayah":1,"arabic":"text 1","page":1,"juz":1,"translation":"en 1","footnotes":"",)"
      R"("starred":false,"tajweed":[{"rule":"hamzat_wasl","start":7,"end":8},)"
      R"({"rule":"lam_shamsiyyah","start":16,"end":17}]})");
  EXPECT_EQ((*rows)[1]["footnotes"], "[1] note");
  EXPECT_EQ((*rows)[1]["tajweed"].size(), 1u);
  EXPECT_TRUE((*rows)[2]["starred"].get<bool>());
  EXPECT_TRUE((*rows)[6]["translation"].is_null());
  EXPECT_TRUE((*rows)[6]["footnotes"].is_null());

  auto plain = testing::parsed(ayat(*store.db, 1, 1, 2, false));
  ASSERT_TRUE(plain);
  EXPECT_TRUE((*plain)[0]["tajweed"].is_array());
  EXPECT_TRUE((*plain)[0]["tajweed"].empty());
}

// "en" picks the English translation. "id", an unknown code and the empty string all give the
// Indonesian one.
TEST_F(ReadingTest, AyatFollowsTheStoredLocale) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en", "en 1"}, {"id", "id 1"}, {"xx", "id 1"}, {"", "id 1"}};
  for (const auto& [locale, expected] : cases) {
    {
      auto conn = store.db->lock();
      auto set = (*conn)->prepare("UPDATE settings SET value = ?1 WHERE key = 'locale'");
      ASSERT_TRUE(set->bind_all(locale));
      ASSERT_TRUE(set->run());
    }
    auto rows = testing::parsed(ayat(*store.db, 1, 1, 1, false));
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0]["translation"], expected) << locale;
  }
}

// Surah 0 or 115, from 0 and from after to are refused with "bad range". So are to 400 on surah 1
// and to 302 on surah 2, while to 301 on surah 1 is allowed. Ranges past the stored ayat just give
// fewer rows, such as zero for 1:8-9 and 114:1-6.
TEST_F(ReadingTest, AyatRangeRules) {
  struct Case {
    std::uint16_t surah, from, to;
    bool ok;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {1, 1, 300, true, 7},  {1, 1, 301, true, 7}, {1, 5, 4, false, 0},   {1, 1, 400, false, 0},
      {2, 1, 302, false, 0}, {0, 1, 1, false, 0},  {115, 1, 1, false, 0}, {1, 0, 3, false, 0},
      {1, 7, 7, true, 1},    {1, 8, 9, true, 0},   {114, 1, 6, true, 0},
  };
  for (const auto& c : cases) {
    auto rows = testing::parsed(ayat(*store.db, c.surah, c.from, c.to, false));
    ASSERT_EQ(rows.has_value(), c.ok) << c.surah << ":" << c.from << "-" << c.to;
    if (c.ok) {
      EXPECT_EQ(rows->size(), c.rows);
    } else {
      EXPECT_EQ(rows.error().to_json().dump(), R"({"code":"invalid","detail":"bad range"})");
    }
  }
}

// A surahs row carries n, name_ar, revelation, ayat_count and start_page in that order. A page
// whose text is not JSON and a page with no row both give null, while pages 0 and 605 are refused.
TEST_F(ReadingTest, SurahsAndMushafPages) {
  auto list = surahs(*store.db);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[1].dump(),
            R"({"n":2,"name_ar":"البقرة","revelation":"medinan","ayat_count":286,"start_page":2})");

  EXPECT_EQ(mushaf_page(*store.db, 1)->dump(), R"([{"line":1,"a":[1]}])");
  EXPECT_TRUE(mushaf_page(*store.db, 2)->is_null());  // unparsable text
  EXPECT_TRUE(mushaf_page(*store.db, 3)->is_null());  // no row
  for (std::uint16_t bad : {0, 605}) {
    auto page = mushaf_page(*store.db, bad);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().detail(), "bad page");
  }
}

TEST(Reading, EmptyStoreAnswersEmpty) {
  testing::TempStore store;
  EXPECT_TRUE(surahs(*store.db)->empty());
  EXPECT_TRUE(testing::parsed(ayat(*store.db, 2, 1, 286, true))->empty());
  EXPECT_TRUE(mushaf_page(*store.db, 1)->is_null());
}

// A failing statement surfaces as code database, with the engine message after a "database: "
// prefix.
TEST(Reading, MissingTableIsADatabaseError) {
  testing::TempStore store;
  {
    auto conn = store.db->lock();
    ASSERT_TRUE((*conn)->exec("DROP TABLE surahs"));
  }
  auto list = surahs(*store.db);
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().to_json().dump(),
            R"({"code":"database","detail":"database: no such table: surahs"})");
}

// Each of the eight locales gives 114 rows numbered 1 to 114, with n as the first key and a
// non-empty meaning in every row. id and ms use one transliteration spelling, the others another.
// An empty meaning in a case means that cell is not checked.
TEST(SurahNames, EveryLanguageGives114NamesWithItsSpelling) {
  struct Case {
    std::string locale;
    std::string translit1;
    std::string meaning1;
    std::string meaning2;
  };
  const std::vector<Case> cases = {
      {"id", "Al-Fatihah", "Pembukaan", "Sapi Betina"},
      {"ms", "Al-Fatihah", "", "Lembu Betina"},
      {"en", "Al-Faatiha", "The Opening", "The Cow"},
      {"tr", "Al-Faatiha", "Açılış", ""},
      {"fr", "Al-Faatiha", "L'Ouverture", ""},
      {"bn", "Al-Faatiha", "", ""},
      {"ru", "Al-Faatiha", "", ""},
      {"zh-Hans", "Al-Faatiha", "", ""},
  };
  for (const auto& c : cases) {
    auto names = surah_names(c.locale);
    ASSERT_TRUE(names) << c.locale << ": " << names.error().detail();
    ASSERT_EQ(names->size(), 114u) << c.locale;
    EXPECT_EQ((*names)[0]["n"], 1);
    EXPECT_EQ((*names)[113]["n"], 114);
    EXPECT_EQ((*names)[0]["translit"], c.translit1) << c.locale;
    if (!c.meaning1.empty()) {
      EXPECT_EQ((*names)[0]["meaning"], c.meaning1) << c.locale;
    }
    if (!c.meaning2.empty()) {
      EXPECT_EQ((*names)[1]["meaning"], c.meaning2) << c.locale;
    }
    for (const auto& row : *names) EXPECT_FALSE(row["meaning"].get<std::string>().empty());
    EXPECT_EQ(std::string((*names)[0].begin().key()), "n");
  }
}

// Matching is exact and case-sensitive, so zh-hans is refused while zh-Hans is accepted. The
// detail repeats the value given, even when it is empty.
TEST(SurahNames, UnknownLocaleNamesTheValue) {
  for (const char* bad : {"zh-hans", "de", ""}) {
    auto names = surah_names(bad);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().to_json().dump(),
              nlohmann::ordered_json(
                  {{"code", "invalid"}, {"detail", std::string("unknown locale: ") + bad}})
                  .dump());
  }
}

}  // namespace
}  // namespace lumara
