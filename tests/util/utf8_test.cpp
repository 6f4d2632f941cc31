/*
 * Tests the utf8 helpers. is_valid rejects overlong forms, surrogates, values above U+10FFFF and
 * truncated sequences, but accepts a byte-order mark. append, length and next must round-trip code
 * points of one to four bytes.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace lumara {
namespace {

TEST(TextUtf8, ValidatesStrictly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\u0628\u0650 \U0001F600", true},
      {"\xEF\xBB\xBF", true},       // byte-order mark
      {"\xFF", false},              // never valid
      {"\x80", false},              // lone continuation
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xD9", false},              // truncated at the end
      {"\xD9\x20", false},          // missing continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextUtf8, RoundTripsAndCounts) {
  const std::u32string points = U"a\u00E9\u0628\U0001F600";
  std::string encoded;
  for (const char32_t c : points) utf8::append(encoded, c);
  EXPECT_EQ(encoded, "a\u00E9\u0628\U0001F600");
  // length counts code points, not bytes: four here.
  EXPECT_EQ(utf8::length(encoded), 4u);

  std::size_t pos = 0;
  std::u32string decoded;
  while (pos < encoded.size()) decoded.push_back(*utf8::next(encoded, pos));
  EXPECT_EQ(decoded, points);
}

}  // namespace
}  // namespace lumara
