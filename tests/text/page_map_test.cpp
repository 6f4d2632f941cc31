/*
 * Tests the compiled-in page map: its table sizes and ayah counts, page and juz assignment at
 * known boundaries, global numbering both ways, refusal of references outside the text,
 * check_order's messages and PageMap::parse's refusal of damaged JSON. page_map unwraps the
 * compiled map and throws when it failed to load. canonical_order builds every ayah reference from
 * the map's own counts, so several tests rely on the counts that CompiledInTableParses checks.
 * Each parse case starts from the shipped page-map.json and breaks one field.
 */
#include "text/page_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixtures.h"

namespace lumara {
namespace {

// It throws rather than asserting so that helpers returning a value can use it; the failure shows
// as a test error carrying the map's detail.
const PageMap& page_map() {
  const auto& map = compiled_page_map();
  if (!map) throw std::runtime_error(map.error().detail());
  return *map;
}

nlohmann::json shipped_document() {
  std::ifstream in(testing::tables_dir() / "page-map.json", std::ios::binary);
  return nlohmann::json::parse(in);
}

// Yields 6236 references, surah by surah, in ascending ayah order.
std::vector<AyahRef> canonical_order() {
  std::vector<AyahRef> order;
  for (std::uint16_t s = 1; s <= kSurahCount; ++s) {
    for (std::uint16_t a = 1; a <= page_map().ayat_count(s); ++a) order.push_back({s, a});
  }
  return order;
}

TEST(PageMap, CompiledInTableParses) {
  const auto& map = compiled_page_map();
  ASSERT_TRUE(map) << map.error().detail();
  EXPECT_EQ(map->page_starts().size(), 604u);
  EXPECT_EQ(map->juz_starts().size(), 30u);
  ASSERT_EQ(map->ayat_counts().size(), 114u);
  EXPECT_EQ(map->ayat_count(1), 7);
  EXPECT_EQ(map->ayat_count(2), 286);
  EXPECT_EQ(map->ayat_count(3), 200);
  EXPECT_EQ(map->ayat_count(114), 6);
  EXPECT_EQ(map->ayat_count(0), 0);
  EXPECT_EQ(map->ayat_count(115), 0);
  // The last page starts at 112:1, so surahs 112 to 114 share page 604.
  EXPECT_EQ(map->page_starts().back(), (AyahRef{112, 1}));
}

TEST(PageMap, AssignsPagesAndJuz) {
  struct Case {
    std::uint16_t surah, ayah, page, juz;
  };
  // Rows give surah, ayah, page and juz, with pairs straddling boundaries: 2:5 is on page 2 and
  // 2:6 on page 3; 2:141 is in juz 1 and 2:142 in juz 2.
  const Case cases[] = {
      {1, 1, 1, 1},   {1, 7, 1, 1},   {2, 1, 2, 1},      {2, 5, 2, 1},      {2, 6, 3, 1},
      {2, 16, 3, 1},  {2, 17, 4, 1},  {2, 141, 21, 1},   {2, 142, 22, 2},   {2, 253, 42, 3},
      {3, 92, 62, 3}, {3, 93, 62, 4}, {111, 5, 603, 30}, {112, 1, 604, 30}, {114, 6, 604, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.surah) + ":" + std::to_string(c.ayah));
    EXPECT_EQ(page_map().page_of(c.surah, c.ayah), c.page);
    EXPECT_EQ(page_map().juz_of(c.surah, c.ayah), c.juz);
  }
}

TEST(PageMap, EveryStartLandsOnItsOwnPageAndJuzAndPagesNeverGoBack) {
  const auto& map = page_map();
  // Page i + 1 starts at page_starts()[i], and likewise for juz.
  for (std::size_t i = 0; i < map.page_starts().size(); ++i) {
    const auto start = map.page_starts()[i];
    EXPECT_EQ(map.page_of(start.surah, start.ayah), i + 1);
  }
  for (std::size_t i = 0; i < map.juz_starts().size(); ++i) {
    const auto start = map.juz_starts()[i];
    EXPECT_EQ(map.juz_of(start.surah, start.ayah), i + 1);
  }
  std::uint16_t page = 1;
  std::uint16_t juz = 1;
  // In text order, pages and juz never go back or skip one, and ending at 604 and 30 proves every
  // page and juz was reached.
  for (const auto& ref : canonical_order()) {
    const auto here_page = *map.page_of(ref.surah, ref.ayah);
    const auto here_juz = *map.juz_of(ref.surah, ref.ayah);
    ASSERT_TRUE(here_page == page || here_page == page + 1) << ref.surah << ":" << ref.ayah;
    ASSERT_TRUE(here_juz == juz || here_juz == juz + 1) << ref.surah << ":" << ref.ayah;
    page = here_page;
    juz = here_juz;
  }
  EXPECT_EQ(page, 604);
  EXPECT_EQ(juz, 30);
}

TEST(PageMap, GlobalNumbersRoundTrip) {
  const auto& map = page_map();
  EXPECT_EQ(map.global_number(1, 1), 1);
  EXPECT_EQ(map.global_number(1, 7), 7);
  EXPECT_EQ(map.global_number(2, 1), 8);
  // 2:255 is 7 ayat of surah 1 plus 255, which gives 262.
  EXPECT_EQ(map.global_number(2, 255), 262);
  EXPECT_EQ(map.global_number(114, 6), 6236);
  std::uint16_t expected = 0;
  for (const auto& ref : canonical_order()) {
    ++expected;
    ASSERT_EQ(map.global_number(ref.surah, ref.ayah), expected);
    // ayah_at inverts global_number for every ayah.
    ASSERT_EQ(map.ayah_at(expected), ref);
  }
  EXPECT_EQ(expected, 6236);
}

TEST(PageMap, RefusesAyatOutsideTheText) {
  const auto& map = page_map();
  // Zeros, one past each surah's end, surah 115, and the uint16 maximum.
  const AyahRef outside[] = {{0, 1}, {1, 0}, {1, 8}, {2, 287}, {114, 7}, {115, 1}, {65535, 65535}};
  for (const auto& ref : outside) {
    SCOPED_TRACE(std::to_string(ref.surah) + ":" + std::to_string(ref.ayah));
    EXPECT_FALSE(map.contains(ref.surah, ref.ayah));
    EXPECT_FALSE(map.global_number(ref.surah, ref.ayah));
    EXPECT_FALSE(map.page_of(ref.surah, ref.ayah));
    EXPECT_FALSE(map.juz_of(ref.surah, ref.ayah));
  }
  EXPECT_FALSE(map.ayah_at(0));
  // Global numbers run from 1 to 6236 only.
  EXPECT_FALSE(map.ayah_at(6237));
}

TEST(PageMap, CheckOrderAcceptsCanonicalOrder) {
  EXPECT_TRUE(check_order(page_map(), canonical_order()));
}

TEST(PageMap, CheckOrderReportsCountAndFirstMisplacedAyah) {
  auto order = canonical_order();
  auto missing = order;
  // Surah 1 fills indices 0 to 6, so 2:1 is at 7 and 2:5 at 11.
  missing.erase(missing.begin() + 11);  // 2:5
  auto result = check_order(page_map(), missing);
  ASSERT_FALSE(result);
  // The count is checked before the order, since the gap at 2:5 is reported only as a count.
  EXPECT_EQ(result.error().message(), "expected 6236 ayat, got 6235");

  auto extra = order;
  extra.push_back({114, 7});
  result = check_order(page_map(), extra);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "expected 6236 ayat, got 6237");

  auto swapped = order;
  // Indices 9 and 10 hold 2:3 and 2:4; the message names what was found at the first mismatch and
  // what was expected.
  std::swap(swapped[9], swapped[10]);  // 2:3 and 2:4
  result = check_order(page_map(), swapped);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "ayah 2:4 is out of order (expected 2:3)");

  auto renumbered = order;
  // The count is unchanged, so only the order check can catch this.
  renumbered.back() = {115, 6};
  result = check_order(page_map(), renumbered);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "ayah 115:6 is out of order (expected 114:6)");
}

TEST(PageMap, ParseRefusesBrokenDocuments) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
  };
  // Each case breaks one rule of the document, and every parse error message must start with "page
  // map: ".
  const Case cases[] = {
      {"pages_short", [](auto& doc) { doc["pages"].erase(doc["pages"].size() - 1); }},
      {"pages_out_of_order", [](auto& doc) { std::swap(doc["pages"][3], doc["pages"][4]); }},
      {"page_not_an_ayah",
       [](auto& doc) {
         doc["pages"][3] = {2, 300};
       }},
      {"page_one_late",
       [](auto& doc) {
         doc["pages"][0] = {1, 2};
       }},
      {"juz_missing", [](auto& doc) { doc.erase("juz"); }},
      {"juz_text", [](auto& doc) { doc["juz"][1] = "2:142"; }},
      {"ayat_sum", [](auto& doc) { doc["ayat"][113] = 7; }},
      {"ayat_zero", [](auto& doc) { doc["ayat"][0] = 0; }},
      {"ayat_negative", [](auto& doc) { doc["ayat"][0] = -7; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = shipped_document();
    c.change(doc);
    const auto map = PageMap::parse(doc.dump());
    ASSERT_FALSE(map);
    EXPECT_TRUE(map.error().message().starts_with("page map: ")) << map.error().message();
  }
  // Truncated JSON: the parser's exception text follows the prefix.
  const auto garbage = PageMap::parse("{\"pages\": [");
  ASSERT_FALSE(garbage);
  EXPECT_TRUE(garbage.error().message().starts_with("page map: [json.exception.parse_error"))
      << garbage.error().message();
}

}  // namespace
}  // namespace lumara
