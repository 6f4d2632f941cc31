#include "text/arabic.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lumara {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ArabicNormalise : public ::testing::TestWithParam<Case> {};

TEST_P(ArabicNormalise, FoldsOneCodePointAtATime) {
  EXPECT_EQ(normalise_arabic(GetParam().input), GetParam().expected);
}

// Narrow literals with \u escapes are UTF-8 (the compiler's execution character set).
INSTANTIATE_TEST_SUITE_P(
    Cases, ArabicNormalise,
    ::testing::Values(
        Case{"empty", "", ""}, Case{"lone_fatha", "\u064E", ""},
        Case{"only_harakat", "\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652", ""},
        // al-hamdu: alef wasla folds, sukun, fatha and damma go.
        Case{"al_hamdu", "\u0671\u0644\u0652\u062D\u064E\u0645\u0652\u062F\u064F",
             "\u0627\u0644\u062D\u0645\u062F"},
        // iyyaka: hamza-below alef folds; kasra, shadda and fatha go.
        Case{"iyyaka", "\u0625\u0650\u064A\u0651\u064E\u0627\u0643\u064E",
             "\u0627\u064A\u0627\u0643"},
        // 'ala: alef maksura becomes yeh, the superscript alef goes.
        Case{"ala", "\u0639\u064E\u0644\u064E\u0649\u0670", "\u0639\u0644\u064A"},
        Case{"alef_forms", "\u0622\u0623\u0625\u0671\u0627", "\u0627\u0627\u0627\u0627\u0627"},
        Case{"farsi_yeh", "\u06CC", "\u064A"},
        Case{"hamza_letters_stay", "\u0624\u0626\u0621\u0629", "\u0624\u0626\u0621\u0629"},
        Case{"tatweel_and_superscript_alef", "\u0631\u0640\u0670\u0646", "\u0631\u0646"},
        // Range edges: the first and last member of each dropped range go, their
        // neighbours stay.
        Case{"small_signs_edges", "\u060F\u0610\u061A\u061B", "\u060F\u061B"},
        Case{"harakat_edges", "\u064A\u064B\u065F\u0660", "\u064A\u0660"},
        Case{"quranic_marks", "\u06D5\u06D6\u06DC\u06DD\u06DE\u06DF\u06E8\u06E9\u06EA\u06ED\u06EE",
             "\u06D5\u06DD\u06DE\u06E9\u06EE"},
        Case{"extended_marks", "\u08D2\u08D3\u08FF\u0900", "\u08D2\u0900"},
        Case{"zero_width", "\u200A\u200B\u200C\u200D\u200E\u200F\u2010", "\u200A\u2010"},
        Case{"arabic_indic_digits", "\u0661\u0662\u0663", "\u0661\u0662\u0663"},
        Case{"spaces_kept_untrimmed", "  \u0628\u064E  \u062A ", "  \u0628  \u062A "},
        Case{"latin_unchanged", "Hello WORLD 123, ok?", "Hello WORLD 123, ok?"},
        Case{"basmalah",
             "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064E\u0647\u0650 "
             "\u0671\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u064E\u0640\u0670\u0646\u0650 "
             "\u0671\u0644\u0631\u0651\u064E\u062D\u0650\u064A\u0645\u0650",
             "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062D\u0645\u0646 "
             "\u0627\u0644\u0631\u062D\u064A\u0645"},
        Case{"astral_passes", "\U0001F600\u064E", "\U0001F600"},
        Case{"stray_bytes_copied", "\u0628\xFF\u064E", "\u0628\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumara
