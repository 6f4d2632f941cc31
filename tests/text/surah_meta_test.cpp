/*
 * Checks the surah metadata table compiled into the program, and the parser that builds that table
 * from surahs.json. One test spot-checks two entries. Another cross-checks every entry against the
 * separately compiled page map. The last starts from the shipped JSON, breaks it one way at a time
 * and expects parse_surah_meta to refuse each broken copy with a message prefixed by the file
 * name.
 */
#include "text/surah_meta.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fixtures.h"
#include "text/page_map.h"

namespace lumara {
namespace {

TEST(SurahMeta, CompiledInTableHoldsTheSurahs) {
  const auto& table = compiled_surah_meta();
  ASSERT_TRUE(table) << table.error().detail();
  // Entries are zero-based while surah numbers start at one, so index 1 holds surah 2 and index
  // 113 holds surah 114.
  ASSERT_EQ(table->size(), 114u);

  const auto& baqarah = (*table)[1];
  EXPECT_EQ(baqarah.n, 2);
  EXPECT_EQ(baqarah.ar, "\u0627\u0644\u0628\u0642\u0631\u0629");  // البقرة
  EXPECT_EQ(baqarah.translit, "Al-Baqarah");
  EXPECT_EQ(baqarah.en, "The Cow");
  EXPECT_EQ(baqarah.revelation, "medinan");
  EXPECT_EQ(baqarah.meaning_id, "Sapi Betina");
  EXPECT_EQ(baqarah.ayat, 286);
  EXPECT_EQ(baqarah.start_page, 2);

  const auto& nas = (*table)[113];
  EXPECT_EQ(nas.n, 114);
  EXPECT_EQ(nas.ar, "\u0627\u0644\u0646\u0627\u0633");  // الناس
  EXPECT_EQ(nas.translit, "An-Nas");
  EXPECT_EQ(nas.en, "Mankind");
  EXPECT_EQ(nas.revelation, "meccan");
  EXPECT_EQ(nas.meaning_id, "Umat Manusia");
  EXPECT_EQ(nas.ayat, 6);
  EXPECT_EQ(nas.start_page, 604);
}

// The two compiled-in tables come from different documents; they must agree.
TEST(SurahMeta, AgreesWithThePageMap) {
  const auto& table = compiled_surah_meta();
  const auto& map = compiled_page_map();
  ASSERT_TRUE(table);
  ASSERT_TRUE(map);
  for (const auto& meta : *table) {
    SCOPED_TRACE(meta.n);
    EXPECT_EQ(meta.ayat, map->ayat_count(meta.n));
    // The start page must equal the page the page map gives for ayah 1 of the same surah.
    EXPECT_EQ(meta.start_page, map->page_of(meta.n, 1));
    EXPECT_TRUE(meta.revelation == "meccan" || meta.revelation == "medinan");
    EXPECT_FALSE(meta.ar.empty());
    EXPECT_FALSE(meta.meaning_id.empty());
  }
}

TEST(SurahMeta, ParseRefusesBrokenDocuments) {
  std::ifstream in(testing::tables_dir() / "surahs.json", std::ios::binary);
  const auto shipped = nlohmann::json::parse(in);
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
  };
  const Case cases[] = {
      {"short", [](auto& doc) { doc["surahs"].erase(113); }},
      {"missing_key", [](auto& doc) { doc["surahs"][5].erase("meaning_id"); }},
      {"number_as_text", [](auto& doc) { doc["surahs"][5]["ayat"] = "120"; }},
      {"page_too_large", [](auto& doc) { doc["surahs"][5]["start_page"] = 70000; }},
      {"out_of_order", [](auto& doc) { std::swap(doc["surahs"][5], doc["surahs"][6]); }},
      {"not_an_object", [](auto& doc) { doc = nlohmann::json::array(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy of the shipped document, so no change leaks into the next
    // case.
    auto doc = shipped;
    c.change(doc);
    const auto table = parse_surah_meta(doc.dump());
    ASSERT_FALSE(table);
    EXPECT_TRUE(table.error().message().starts_with("surahs.json: ")) << table.error().message();
  }
  // A truncated document fails inside the JSON library, and that library's exception text follows
  // the file-name prefix.
  const auto garbage = parse_surah_meta("{\"surahs\"");
  ASSERT_FALSE(garbage);
  EXPECT_TRUE(garbage.error().message().starts_with("surahs.json: [json.exception"));
}

}  // namespace
}  // namespace lumara
