#include <gtest/gtest.h>

#include "core/bridge.h"
#include "core/json_text.h"

namespace lumara {
namespace {

// The window parses these answers with the same expectations as any other reply, so
// the text must be exactly what the JSON library prints for the same value.
TEST(JsonText, StringsPrintAsTheJsonLibraryDoes) {
  const std::string cases[] = {
      "",
      "plain words",
      "quote \" and backslash \\",
      "controls \b\f\n\r\t\x01\x1f and DEL \x7f",
      "بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ",  // Arabic with marks and tatweel
      "中文 and 😀 (four bytes)",
      "<mark>tag</mark> & 'apostrophe' /slash",
      std::string("nul \0 inside", 12),
  };
  for (const auto& text : cases) {
    std::string out;
    append_json_string(out, text);
    EXPECT_EQ(out, Json(text).dump()) << text;
  }
}

TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string text;  // the string the JSON text holds
  };
  const Case cases[] = {
      {"a\xff"
       "b",
       "a\uFFFDb"},
      {"\xc3", "\uFFFD"},                                // cut short at the end
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong '/'
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    const auto parsed = Json::parse(out);  // throws on invalid UTF-8
    EXPECT_EQ(parsed.get<std::string>(), c.text);
  }
}

TEST(JsonText, NestedValuesMatchTheLibrarysCompactForm) {
  JsonText out;
  out.begin_array();
  out.begin_object().key("surah").value(std::int64_t{2}).key("arabic").value("ٱلٓمٓ");
  out.key("translation").null().key("starred").boolean(true).key("tajweed").begin_array();
  out.begin_object().key("rule").json(R"("madd_6")").key("start").value(std::int64_t{0});
  out.end_object().end_array().end_object();
  out.begin_object().key("empty").begin_array().end_array().key("neg").value(std::int64_t{-7});
  out.end_object().begin_array().end_array();
  out.end_array();

  const Json expected =
      Json::array({Json{{"surah", 2},
                        {"arabic", "ٱلٓمٓ"},
                        {"translation", nullptr},
                        {"starred", true},
                        {"tajweed", Json::array({Json{{"rule", "madd_6"}, {"start", 0}}})}},
                   Json{{"empty", Json::array()}, {"neg", -7}}, Json::array()});
  EXPECT_EQ(out.take(), expected.dump());
}

}  // namespace
}  // namespace lumara
