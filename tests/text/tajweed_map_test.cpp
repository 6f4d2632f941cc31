/*
 * Tests three things: how a tajweed span is carried through a list of edits onto the stored text,
 * which rule names are kept, and the parser for the compiled per-ayah edit table. map_tajweed_span
 * shifts a span's start and end by the net change of the edits before them. It drops the span when
 * the result is empty or ends past the stored length. The parser must refuse every malformed table
 * with one fixed message.
 */
#include "text/tajweed_map.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumara {
namespace {

// One row of the table: the edits, a half-open span [start, end) before the edits, the stored text
// length, and the span expected afterwards, or nullopt when the span is dropped.
struct SpanCase {
  const char* name;
  std::vector<TajweedEdit> edits;
  std::uint64_t start, end, length;
  std::optional<TajweedSpan> expected;
};

void PrintTo(const SpanCase& c, std::ostream* os) {
  *os << c.name;
}

class TajweedMap : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TajweedMap, MovesSpansOntoTheStoredText) {
  const auto& c = GetParam();
  EXPECT_EQ(map_tajweed_span(c.edits, c.start, c.end, c.length), c.expected);
}

// Each edit reads as position, old count, new count. Here one character at 83 becomes two, so
// every offset past 83 moves up by one.
const std::vector<TajweedEdit> kReplace = {{83, 1, 2}};  // 2:4
// This inserts one character at 24. After it, [95, 100) becomes [96, 101), which the
// end_past_length_after_shift case drops because the bound of 100 is checked after mapping.
const std::vector<TajweedEdit> kInsert = {{24, 0, 1}};   // 2:181, first edit
const std::vector<TajweedEdit> kDelete = {{10, 1, 0}};   // one character gone
// The net shifts are +1 past 5, +1 more past 10 and +2 more past 20, so [21, 22) lands at [25,
// 26).
const std::vector<TajweedEdit> kSeveral = {{5, 0, 1}, {10, 1, 2}, {20, 0, 2}};

// When an edit covers a span's start, the start moves past the new text; when it covers the span's
// end, the end falls back to the edit's position. With {10, 3, 1}, [11, 15) becomes [11, 13) and
// [5, 11) becomes [5, 10).
INSTANTIATE_TEST_SUITE_P(
    Cases, TajweedMap,
    ::testing::Values(SpanCase{"no_edits", {}, 3, 9, 100, TajweedSpan{3, 9}},
                      // One character replaced by two at 83.
                      SpanCase{"replace_before", kReplace, 80, 83, 200, TajweedSpan{80, 83}},
                      SpanCase{"replace_after", kReplace, 84, 90, 200, TajweedSpan{85, 91}},
                      SpanCase{"replace_exact", kReplace, 83, 84, 200, TajweedSpan{83, 85}},
                      SpanCase{"replace_covered", kReplace, 80, 84, 200, TajweedSpan{80, 85}},
                      // One character inserted at 24: a start there moves past it, an end stays.
                      SpanCase{"insert_start_at", kInsert, 24, 30, 200, TajweedSpan{25, 31}},
                      SpanCase{"insert_end_at", kInsert, 20, 24, 200, TajweedSpan{20, 24}},
                      SpanCase{"insert_around", kInsert, 20, 30, 200, TajweedSpan{20, 31}},
                      SpanCase{"insert_only_span_at", kInsert, 24, 25, 200, TajweedSpan{25, 26}},
                      // One character deleted at 10.
                      SpanCase{"delete_exact", kDelete, 10, 11, 200, std::nullopt},
                      SpanCase{"delete_after", kDelete, 12, 15, 200, TajweedSpan{11, 14}},
                      SpanCase{"delete_covered", kDelete, 5, 11, 200, TajweedSpan{5, 10}},
                      SpanCase{"delete_start_inside_stretch", std::vector<TajweedEdit>{{10, 3, 1}},
                               11, 15, 200, TajweedSpan{11, 13}},
                      SpanCase{"delete_end_inside_stretch", std::vector<TajweedEdit>{{10, 3, 1}}, 5,
                               11, 200, TajweedSpan{5, 10}},
                      // Shifts add up over the edits passed.
                      SpanCase{"several_after_all", kSeveral, 21, 22, 200, TajweedSpan{25, 26}},
                      SpanCase{"several_between", kSeveral, 11, 20, 200, TajweedSpan{13, 22}},
                      SpanCase{"several_at_last_insert", kSeveral, 20, 21, 200,
                               TajweedSpan{24, 25}},
                      // Dropped spans.
                      SpanCase{"empty", {}, 5, 5, 100, std::nullopt},
                      SpanCase{"reversed", {}, 6, 5, 100, std::nullopt},
                      SpanCase{"end_at_length", {}, 95, 100, 100, TajweedSpan{95, 100}},
                      SpanCase{"end_past_length", {}, 95, 101, 100, std::nullopt},
                      SpanCase{"end_past_length_after_shift", kInsert, 95, 100, 100, std::nullopt},
                      SpanCase{"huge_offsets", {}, 5, 1ull << 40, 100, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Rule names must match exactly: a change of case, a trailing space or a bare prefix such as madd
// all fail.
TEST(TajweedMap, KeepsTheEighteenRules) {
  const char* kept[] = {"ghunnah",
                        "hamzat_wasl",
                        "idghaam_ghunnah",
                        "idghaam_mutajanisayn",
                        "idghaam_mutaqaribayn",
                        "idghaam_no_ghunnah",
                        "idghaam_shafawi",
                        "ikhfa",
                        "ikhfa_shafawi",
                        "iqlab",
                        "lam_shamsiyyah",
                        "madd_2",
                        "madd_246",
                        "madd_6",
                        "madd_munfasil",
                        "madd_muttasil",
                        "qalqalah",
                        "silent"};
  for (const char* rule : kept) EXPECT_TRUE(is_kept_tajweed_rule(rule)) << rule;
  for (const char* rule : {"", "madd", "Ghunnah", "ghunnah ", "custom_rule"}) {
    EXPECT_FALSE(is_kept_tajweed_rule(rule)) << rule;
  }
}

// Compares two edit lists field by field and in order; lists of different lengths fail at once.
bool same(std::span<const TajweedEdit> edits, std::vector<TajweedEdit> expected) {
  if (edits.size() != expected.size()) return false;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (edits[i].position != expected[i].position || edits[i].old_count != expected[i].old_count ||
        edits[i].new_count != expected[i].new_count)
      return false;
  }
  return true;
}

TEST(TajweedMap, CompiledInEditsParse) {
  const auto& edits = compiled_tajweed_edits();
  ASSERT_TRUE(edits) << edits.error().detail();
  // Lookups take a surah and ayah pair. An ayah without edits, or one outside the table such as
  // surah 115, yields an empty list rather than an error.
  EXPECT_EQ(edits->ayah_count(), 4346u);
  EXPECT_TRUE(same(edits->for_ayah({1, 1}), {{24, 0, 1}}));
  EXPECT_TRUE(same(edits->for_ayah({2, 4}), {{83, 1, 2}}));
  EXPECT_TRUE(same(edits->for_ayah({2, 181}), {{24, 0, 1}, {93, 0, 2}}));
  EXPECT_TRUE(edits->for_ayah({1, 5}).empty());
  EXPECT_TRUE(edits->for_ayah({115, 1}).empty());
}

// Each string breaks one rule: it is not an object, it is truncated, a key is not shaped
// surah:ayah, an edit is not a triple of non-negative integers, edits are out of position order,
// the same ayah appears twice through a leading zero, or the surah number is 70000.
TEST(TajweedMap, BrokenEditTablesAreRefused) {
  const char* broken[] = {
      "",
      "[]",
      "{\"2:4\":[[83,1,2]]",
      "{\"2-4\":[[83,1,2]]}",
      "{\"2:\":[[83,1,2]]}",
      "{\"2:4\":[83,1,2]}",
      "{\"2:4\":[[83,1]]}",
      "{\"2:4\":[[83,-1,2]]}",
      "{\"2:4\":[[83,1.5,2]]}",
      "{\"2:4\":[[84,0,1],[83,1,2]]}",
      "{\"2:4\":[[83,1,2]],\"2:04\":[]}",
      "{\"70000:1\":[]}",
  };
  for (const char* text : broken) {
    const auto table = TajweedEdits::parse(text);
    ASSERT_FALSE(table) << text;
    EXPECT_EQ(table.error().message(), "the tajweed edits do not parse") << text;
  }
  // An empty object is a valid table with no ayahs.
  const auto empty = TajweedEdits::parse("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->ayah_count(), 0u);
}

}  // namespace
}  // namespace lumara
