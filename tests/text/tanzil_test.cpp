/*
 * Tests parse_tanzil, which turns a file of sura|aya|text lines into records of surah, ayah and
 * text. It reads the shipped bundle file and checks that a byte-order mark and CRLF endings change
 * nothing. It checks that comments and blank lines are skipped. It checks that each malformed
 * input is refused with an Invalid error naming the line and the reason.
 */
#include "text/tanzil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "support/fixtures.h"

namespace lumara {
namespace {

std::string shipped_text() {
  std::ifstream in(testing::bundle_dir() / "tanzil-uthmani.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds long inputs, such as text right at the length limit.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TanzilParse, ReadsTheShippedFile) {
  const auto records = parse_tanzil(shipped_text());
  ASSERT_TRUE(records) << records.error().detail();
  ASSERT_EQ(records->size(), 6236u);
  EXPECT_EQ(records->front().surah, 1);
  EXPECT_EQ(records->front().ayah, 1);
  EXPECT_EQ(records->front().text,
            "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064E\u0647\u0650 "
            "\u0671\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u064E\u0640\u0670\u0646\u0650 "
            "\u0671\u0644\u0631\u0651\u064E\u062D\u0650\u064A\u0645\u0650");
  EXPECT_EQ(records->back().surah, 114);
  EXPECT_EQ(records->back().ayah, 6);
}

TEST(TanzilParse, ByteOrderMarkAndCrlfReadLikeThePlainFile) {
  const std::string plain = shipped_text();
  // Prefixes the byte-order mark and puts a carriage return before every newline, giving the same
  // file in Windows form.
  std::string windows = "\xEF\xBB\xBF";
  for (const char c : plain) {
    if (c == '\n') windows += '\r';
    windows += c;
  }
  const auto a = parse_tanzil(plain);
  const auto b = parse_tanzil(windows);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b) << b.error().detail();
  ASSERT_EQ(a->size(), b->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    ASSERT_EQ((*a)[i].text, (*b)[i].text) << "record " << i;
    ASSERT_EQ((*a)[i].surah, (*b)[i].surah);
    ASSERT_EQ((*a)[i].ayah, (*b)[i].ayah);
  }
}

TEST(TanzilParse, SkipsCommentsAndBlankLinesAndKeepsBarsInText) {
  // Only the first two bars split fields, so the text keeps any later bars. Lines starting with #,
  // blank lines and whitespace-only lines are skipped, and a trailing carriage return is stripped.
  const auto records = parse_tanzil("# head\n\n1|1|a|b||\n \t\n#1|2|not read\n\xC2\xA0\n1|2|c\r\n");
  ASSERT_TRUE(records) << records.error().detail();
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].text, "a|b||");
  EXPECT_EQ((*records)[1].surah, 1);
  EXPECT_EQ((*records)[1].ayah, 2);
  EXPECT_EQ((*records)[1].text, "c");
}

TEST(TanzilParse, AcceptsTheLongestTextAndLeadingZeros) {
  // Each repeated character takes two bytes in UTF-8, so passing here shows the limit counts
  // characters, not bytes. Leading zeros in both numbers are accepted.
  const auto records = parse_tanzil("002|0005|" + repeat("\u0628", kMaxAyahChars));
  ASSERT_TRUE(records) << records.error().detail();
  EXPECT_EQ(records->at(0).surah, 2);
  EXPECT_EQ(records->at(0).ayah, 5);
}

// A rejected input and the exact error message it must produce.
struct BadCase {
  const char* name;
  std::string input;
  std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class TanzilRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(TanzilRejects, WithTheLineAndReason) {
  const auto records = parse_tanzil(GetParam().input);
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().kind(), CoreError::Kind::Invalid);
  EXPECT_EQ(records.error().message(), GetParam().message);
}

// Line numbers are one-based and count skipped lines. Numbers must be plain digits, without sign
// or space, and fit in 16 bits. Text must be non-empty, hold no tab, DEL or C1 control, and stay
// within kMaxAyahChars. Invalid UTF-8 anywhere, comments included, fails the whole file, and that
// message names no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TanzilRejects,
    ::testing::Values(
        BadCase{"two_fields", "1|1|a\n1|2\n", "Tanzil line 2: expected sura|aya|text"},
        BadCase{"no_bar", "hello\n", "Tanzil line 1: expected sura|aya|text"},
        // Skipped lines still count: the bad line is the fourth of the file.
        BadCase{"counts_skipped_lines", "# c\n\n1|1|a\n1|2\n",
                "Tanzil line 4: expected sura|aya|text"},
        BadCase{"empty_text", "1|1|\n", "Tanzil line 1: bad text"},
        BadCase{"tab_in_text", "1|1|a\tb\n", "Tanzil line 1: bad text"},
        BadCase{"delete_in_text", "1|1|a\x7F\n", "Tanzil line 1: bad text"},
        BadCase{"c1_control_in_text", "1|1|a\xC2\x85\n", "Tanzil line 1: bad text"},
        BadCase{"text_too_long", "1|1|" + repeat("\u0628", kMaxAyahChars + 1),
                "Tanzil line 1: bad text"},
        BadCase{"letter_surah", "x|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"leading_space", " 1|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"space_in_ayah", "1| 1|a\n", "Tanzil line 1: not a number"},
        BadCase{"minus", "-1|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"plus", "+1|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"empty_field", "|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"above_u16", "65536|1|a\n", "Tanzil line 1: not a number"},
        BadCase{"invalid_byte", "1|1|a\n1|2|\xFF\n", "Tanzil file: not UTF-8"},
        BadCase{"invalid_in_comment", "# \xC0\xAF\n1|1|a\n", "Tanzil file: not UTF-8"},
        BadCase{"surrogate", "1|1|\xED\xA0\x80\n", "Tanzil file: not UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumara
