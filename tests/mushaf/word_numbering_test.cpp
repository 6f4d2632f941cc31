/*
 * Tests how ayah word counts are taken and how word positions are given out across ayat. The tests
 * also check that the shipped Tanzil text, loaded into `ayat` by the test support, ends exactly at
 * the layout's word range. ayah_word_count skips free-standing pause marks and drops the basmala
 * words from ayah 1, except in surahs 1 and 9, and never goes below zero. word_starts gives each
 * ayah consecutive positions plus one end position, except 37:130. ayah_of maps a position back to
 * the 1-based index of the ayah that covers it.
 */
#include "mushaf/word_numbering.h"

#include <gtest/gtest.h>

#include "mushaf_test_support.h"

namespace lumara::mushaf {
namespace {

struct CountCase {
  const char* name;
  std::string text;
  std::uint16_t surah;
  std::uint16_t ayah;
  std::uint32_t words;
};

TEST(AyahWordCount, CountsWordsNotMarks) {
  const std::vector<CountCase> cases = {
      {"plain words", "ذَٰلِكَ ٱلْكِتَـٰبُ لَا", 2, 2, 3},
      // "ۛ" (U+06DB) and "ۖ" (U+06D6) stand alone between words: pause marks, not words.
      {"pause marks", "لَا رَيْبَ ۛ فِيهِ ۛ هُدًى", 2, 2, 4},
      {"pause mark with a vowel sign", "قَالَ \u06D6\u0670 لَا", 5, 5, 2},
      {"a mark joined to a letter still counts", "\u0670ب", 5, 5, 1},
      {"doubled and edge spaces", " ذَٰلِكَ  ٱلْكِتَـٰبُ ", 2, 2, 2},
      {"empty", "", 2, 2, 0},
      {"basmala taken off ayah 1", "بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ ٱلرَّحِيمِ الٓمٓ", 2, 1, 1},
      {"but not in surah 1", "بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ ٱلرَّحِيمِ", 1, 1, 4},
      {"nor in surah 9", "بَرَآءَةٌ مِّنَ ٱللَّهِ", 9, 1, 3},
      {"not below zero", "بِسْمِ ٱللَّهِ", 3, 1, 0},
      {"only ayah 1 loses the basmala", "بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ ٱلرَّحِيمِ", 3, 2, 4},
  };
  for (const auto& c : cases) {
    // The case name is streamed into the failure message, so a failing row names itself.
    EXPECT_EQ(ayah_word_count(c.text, c.surah, c.ayah), c.words) << c.name;
  }
}

TEST(WordStarts, EachAyahTakesItsWordsAndAnEndPosition) {
  const std::vector<AyahText> ayat = {
      {1, 1, "a b"},         // positions 1, 2 and its end 3
      {37, 129, "a"},        // 4, end 5
      {37, 130, "a b c d"},  // 6..9, no end position
      {37, 131, "a"},        // 10, end 11
  };
  const WordStarts starts = word_starts(ayat);
  // Starts are cumulative: 1:1 takes 1, 2 and end 3, so 37:129 starts at 4, and 37:130 takes 6..9
  // with no end, so 37:131 starts at 10.
  EXPECT_EQ(starts.starts, (std::vector<std::uint32_t>{1, 4, 6, 10}));
  EXPECT_EQ(starts.end, 12u);
  // The next free position after this text is 12, not the layout's end, so it does not fit.
  EXPECT_FALSE(starts.fits_layout());

  // Position 0 lies before the first start, so no ayah owns it.
  EXPECT_EQ(starts.ayah_of(0), std::nullopt);
  EXPECT_EQ(starts.ayah_of(1), 1u);
  EXPECT_EQ(starts.ayah_of(3), 1u);  // the end position belongs to its ayah
  EXPECT_EQ(starts.ayah_of(4), 2u);
  EXPECT_EQ(starts.ayah_of(9), 3u);
  EXPECT_EQ(starts.ayah_of(10), 4u);
  // Positions past the end still map to the last ayah rather than to nothing.
  EXPECT_EQ(starts.ayah_of(500), 4u);
}

TEST(WordStarts, EmptyAyahOf37_130KeepsItsEndPosition) {
  const std::vector<AyahText> ayat = {{37, 130, ""}, {37, 131, "a"}};
  // Even with no words, 37:130 occupies one position, so 37:131 starts at 2 rather than 1.
  EXPECT_EQ(word_starts(ayat).starts, (std::vector<std::uint32_t>{1, 2}));
}

TEST(WordStarts, ShippedTextFitsTheLayout) {
  testing::TempStore store;
  auto db = store.db->lock();
  ASSERT_TRUE(db);
  testing::load_real_ayat(**db);
  auto stmt = (*db)->prepare("SELECT surah, ayah, text FROM ayat ORDER BY surah, ayah");
  ASSERT_TRUE(stmt);
  std::vector<AyahText> ayat;
  while (*stmt->step()) {
    ayat.push_back({static_cast<std::uint16_t>(*stmt->integer(0)),
                    static_cast<std::uint16_t>(*stmt->integer(1)), *stmt->text(2)});
  }
  // The import must have kept every one of the 6236 ayat for the index checks below to mean
  // anything.
  ASSERT_EQ(ayat.size(), 6236u);

  const WordStarts starts = word_starts(ayat);
  EXPECT_EQ(starts.end, kWordPositionsEnd);
  EXPECT_TRUE(starts.fits_layout());
  // Al-Fatihah fills word ids 1..36 on page 1; 2:1 starts the second page at 37.
  EXPECT_EQ(starts.starts[0], 1u);
  // Index 7 is the eighth ayah, 2:1, because Al-Fatihah has seven.
  EXPECT_EQ(starts.starts[7], 37u);
  EXPECT_EQ(starts.ayah_of(36), 7u);
  EXPECT_EQ(starts.ayah_of(37), 8u);
  // The last word id must resolve to the last ayah, index 6236.
  EXPECT_EQ(starts.ayah_of(kLastWordId), 6236u);
}

}  // namespace
}  // namespace lumara::mushaf
