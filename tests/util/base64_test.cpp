/*
 * Checks base64_encode on fixed pairs: one or two leftover bytes get two or one = signs. The last
 * case holds a zero byte, kept by the view's explicit length of 4.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

TEST(Base64, PadsTheLastGroupAndUsesTheStandardAlphabet) {
  struct Case {
    std::string_view bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xFF\xFB\x90\x00", 4), "//uQAA=="},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace lumara
