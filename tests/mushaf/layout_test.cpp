/*
 * Checks the mushaf layout parsers and the stored-line writer. parse_surah_names takes a JSON list
 * of 114 header glyph strings. parse_pages takes the 604-page line layout plus those names and
 * yields header, basmala and ayah lines, taking header glyphs from the names and carrying the
 * surah onto later pages. lines_json writes a page as compact JSON, adding per-word ayah numbers
 * only when word ids and text pieces match the given WordStarts. Refusal tests start from the
 * synthetic fixtures, change one thing through a lambda, dump to text and compare the exact error
 * message.
 */
#include "mushaf/layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "mushaf_test_support.h"

namespace lumara::mushaf {
namespace {

using nlohmann::json;

// Reports a parse failure through EXPECT and hands back an empty list, so a broken fixture fails
// the calling test without stopping it here.
std::vector<std::string> names() {
  auto parsed = parse_surah_names(testing::synthetic_names().dump());
  EXPECT_TRUE(parsed);
  return parsed.value_or(std::vector<std::string>{});
}

// Turns 1-based page and line numbers into 0-based JSON indices and returns a reference, so cases
// edit the layout in place.
json& line_of(json& pages, int page, int line) {
  return pages[page - 1]["lines"][line - 1];
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

// Leading spaces, a leading no-break space and a trailing space are trimmed from the first name. A
// name of 16 repeated characters is accepted, while the next test shows 17 are refused.
TEST(SurahNames, AcceptsAndTrims) {
  json list = testing::synthetic_names();
  list[0] = "  \u00A0" + list[0].get<std::string>() + " ";
  list[1] = repeat("\uFB52", 16);  // exactly the longest allowed
  auto parsed = parse_surah_names(list.dump());
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->size(), 114u);
  EXPECT_EQ((*parsed)[0], testing::synthetic_names()[0].get<std::string>());
  EXPECT_EQ((*parsed)[1], repeat("\uFB52", 16));
}

// Wrong counts, blank, empty, overlong and wrongly typed names all give one message, and every
// case is checked against that exact text.
TEST(SurahNames, RefusesWhatIsNot114Glyphs) {
  const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
      {"113 names", [](json& l) { l.erase(l.size() - 1); }},
      {"115 names", [](json& l) { l.push_back("\uFB52"); }},
      {"a blank name", [](json& l) { l[40] = " \u3000 "; }},
      {"an empty name", [](json& l) { l[40] = ""; }},
      {"17 characters", [](json& l) { l[40] = repeat("\uFB52", 17); }},
      {"a number", [](json& l) { l[40] = 5; }},
      {"an object",
       [](json& l) {
         // Wrapping the list in an object keeps all 114 names but loses the array shape.
         l = json{{"names", l}};
       }},
  };
  for (const auto& [name, change] : cases) {
    json list = testing::synthetic_names();
    change(list);
    auto parsed = parse_surah_names(list.dump());
    ASSERT_FALSE(parsed) << name;
    EXPECT_EQ(parsed.error().message(), "surah_name.json: not 114 glyphs") << name;
  }
}

// For cut-off JSON the message keeps the file prefix but carries the parser's own text, not the
// count message.
TEST(SurahNames, ReportsTheParserMessage) {
  auto parsed = parse_surah_names("[\"a\",");
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(parsed.error().message().starts_with("surah_name.json: "))
      << parsed.error().message();
  EXPECT_NE(parsed.error().message(), "surah_name.json: not 114 glyphs");
}

// One parse checks several rules: a basmala ignores its own content, trimming removes tabs and
// newlines at both ends, and centring is kept. Each bad word range on pages 5 to 9 drops only that
// line's range instead of refusing the page. The bad ranges are id 0, last before first, a null
// first, a missing last and the largest 64-bit id.
TEST(Pages, ConvertsLinesAndCarriesTheSurahAcrossPages) {
  json pages = testing::synthetic_pages();
  // Page 3: a basmala before its ayah line, still in surah 2 from page 2's header.
  pages[2]["lines"].insert(pages[2]["lines"].begin(), json{{"line_type", "basmallah"},
                                                           {"is_centered", false},
                                                           {"surah_number", nullptr},
                                                           {"content", "ignored"},
                                                           {"first_word_id", nullptr},
                                                           {"last_word_id", nullptr}});
  line_of(pages, 4, 1)["content"] = "\t \uFC41 \uFC42 \n";
  line_of(pages, 4, 1)["is_centered"] = true;
  line_of(pages, 5, 1)["first_word_id"] = 0;
  line_of(pages, 6, 1)["last_word_id"] = 10;  // before first_word_id 11
  line_of(pages, 7, 1)["first_word_id"] = nullptr;
  line_of(pages, 8, 1).erase("last_word_id");
  line_of(pages, 9, 1)["last_word_id"] = 18'446'744'073'709'551'615ull;

  auto parsed = parse_pages(pages.dump(), names());
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->size(), 604u);

  const auto& page1 = (*parsed)[0].lines;
  ASSERT_EQ(page1.size(), 2u);
  EXPECT_EQ(page1[0].type, MushafLine::Type::Header);
  EXPECT_TRUE(page1[0].centred);
  EXPECT_EQ(page1[0].surah, 1);
  EXPECT_EQ(page1[0].glyphs, names()[0]);
  EXPECT_EQ(page1[1].type, MushafLine::Type::Ayah);
  EXPECT_FALSE(page1[1].centred);
  ASSERT_TRUE(page1[1].words);
  EXPECT_EQ(page1[1].words->first, 1u);
  EXPECT_EQ(page1[1].words->last, 2u);

  const auto& basmala = (*parsed)[2].lines[0];
  EXPECT_EQ(basmala.type, MushafLine::Type::Basmala);
  EXPECT_TRUE(basmala.centred);  // a basmala is always centred
  EXPECT_EQ(basmala.glyphs, "");
  // Surah 2 comes from the header on page 2, not from this line's null surah_number.
  EXPECT_EQ(basmala.surah, 2);

  EXPECT_EQ((*parsed)[3].lines[0].glyphs, "\uFC41 \uFC42");
  EXPECT_TRUE((*parsed)[3].lines[0].centred);
  for (int page : {5, 6, 7, 8, 9}) {
    EXPECT_FALSE((*parsed)[page - 1].lines[0].words) << "page " << page;
  }
}

// Both upper bounds are inclusive: page 10 is padded to 16 lines by copying its first line, and
// page 11 gets 400 characters. The refusal table shows that 17 lines and 401 characters fail.
TEST(Pages, AcceptsSixteenLinesAndFourHundredCharacters) {
  json pages = testing::synthetic_pages();
  while (pages[9]["lines"].size() < 16) pages[9]["lines"].push_back(line_of(pages, 10, 1));
  line_of(pages, 11, 1)["content"] = repeat("\uFC41", 400);
  EXPECT_TRUE(parse_pages(pages.dump(), names()));
}

TEST(Pages, RefusesMalformedLayouts) {
  const json header_line{{"line_type", "surah_name"}, {"is_centered", true},
                         {"surah_number", 3},         {"content", ""},
                         {"first_word_id", nullptr},  {"last_word_id", nullptr}};
  // header_with makes a change that appends a header with the given surah_number to page 5;
  // content replaces the text of page 5's first line.
  auto header_with = [header_line](json surah) {
    return [header_line, surah](json& p) {
      json line = header_line;
      line["surah_number"] = surah;
      p[4]["lines"].push_back(line);
    };
  };
  auto content = [](json value) {
    return [value](json& p) { line_of(p, 5, 1)["content"] = value; };
  };

  // Faults of the file as a whole carry the quran_pages.json prefix, while faults inside a line
  // are named by page alone. A tab inside the text is refused, although tabs at the ends are
  // trimmed in the conversion test.
  const std::vector<std::tuple<const char*, std::function<void(json&)>, std::string>> cases = {
      {"603 pages", [](json& p) { p.erase(p.size() - 1); }, "quran_pages.json: not 604 pages"},
      {"605 pages", [](json& p) { p.push_back(p[0]); }, "quran_pages.json: not 604 pages"},
      {"page number out of step", [](json& p) { p[4]["page_number"] = 6; },
       "quran_pages.json: page 5 is malformed"},
      {"no lines", [](json& p) { p[4]["lines"] = json::array(); },
       "quran_pages.json: page 5 is malformed"},
      {"17 lines",
       [](json& p) {
         while (p[4]["lines"].size() < 17) p[4]["lines"].push_back(line_of(p, 5, 1));
       },
       "quran_pages.json: page 5 is malformed"},
      {"an image line", [](json& p) { line_of(p, 5, 1)["line_type"] = "image"; },
       "page 5: unknown line type image"},
      {"a header without surah_number", header_with(nullptr), "page 5: a header without a surah"},
      {"a header of surah 0", header_with(0), "page 5: a header without a surah"},
      {"a header of surah 115", header_with(115), "page 5: a header without a surah"},
      {"a header of surah \"3\"", header_with("3"), "page 5: a header without a surah"},
      {"a header of surah 3.5", header_with(3.5), "page 5: a header without a surah"},
      {"a blank ayah line", content(" \u00A0 "), "page 5: a malformed ayah line"},
      {"401 characters", content(repeat("\uFC41", 401)), "page 5: a malformed ayah line"},
      {"a tab inside", content("\uFC41\t\uFC42"), "page 5: a malformed ayah line"},
      {"a C1 control", content("\uFC41\u0085\uFC42"), "page 5: a malformed ayah line"},
      {"a DEL", content("\uFC41\u007F"), "page 5: a malformed ayah line"},
  };
  for (const auto& [name, change, message] : cases) {
    json pages = testing::synthetic_pages();
    change(pages);
    auto parsed = parse_pages(pages.dump(), names());
    ASSERT_FALSE(parsed) << name;
    EXPECT_EQ(parsed.error().message(), message) << name;
  }
}

// Only the prefix is fixed here, since the rest comes from the JSON reader; the count message must
// not appear.
TEST(Pages, ReportsValuesOfTheWrongKindAsParseFailures) {
  const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
      {"not an array",
       [](json& p) {
         p = json{{"pages", p}};
       }},
      {"content a number", [](json& p) { line_of(p, 5, 1)["content"] = 3; }},
      {"is_centered a string", [](json& p) { line_of(p, 5, 1)["is_centered"] = "yes"; }},
      {"line_type missing", [](json& p) { line_of(p, 5, 1).erase("line_type"); }},
      {"a word id as text", [](json& p) { line_of(p, 5, 1)["first_word_id"] = "9"; }},
      {"page_number missing", [](json& p) { p[4].erase("page_number"); }},
      {"lines an object", [](json& p) { p[4]["lines"] = json::object(); }},
      // Caught while reading, before the page count is looked at.
      {"and only 10 pages",
       [](json& p) {
         p.erase(p.begin() + 10, p.end());
         line_of(p, 2, 1)["content"] = nullptr;
       }},
  };
  for (const auto& [name, change] : cases) {
    json pages = testing::synthetic_pages();
    change(pages);
    auto parsed = parse_pages(pages.dump(), names());
    ASSERT_FALSE(parsed) << name;
    const std::string& message = parsed.error().message();
    EXPECT_TRUE(message.starts_with("quran_pages.json: ")) << name << ": " << message;
    EXPECT_NE(message, "quran_pages.json: not 604 pages") << name;
  }
  // Truncated text also fails with the file prefix.
  auto broken = parse_pages("[{\"page_number\":1,", names());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message().starts_with("quran_pages.json: "));
}

// Word starts that pass the layout check: ayah 1 at 1, ayah 2 at 37, ayah 3 at 39.
WordStarts fitting_starts() {
  return WordStarts{{1, 37, 39}, kWordPositionsEnd};
}

// Builds an ayah line with an optional word-id range; centring is off unless asked for.
MushafLine ayah_line(std::string glyphs, std::optional<WordRange> words, bool centred = false) {
  MushafLine line;
  line.type = MushafLine::Type::Ayah;
  line.centred = centred;
  line.glyphs = std::move(glyphs);
  line.words = words;
  return line;
}

// With starts 1, 37 and 39, word ids 37 and 38 fall in ayah 2, and ids 39 to 41 fall in ayah 3. So
// the four pieces get [2,2,3,3] and the single piece gets [3]. Header and basmala lines carry "s"
// instead of "a", and keys keep the order t, c, w.
TEST(LinesJson, WritesTheStoredForm) {
  MushafPage page;
  page.lines.push_back({MushafLine::Type::Header, true, "\uFB53", 2, std::nullopt});
  page.lines.push_back({MushafLine::Type::Basmala, true, "", 2, std::nullopt});
  page.lines.push_back(ayah_line("\uFC41 \uFC42 \uFC43 \uFC44", WordRange{37, 40}));
  page.lines.push_back(ayah_line("\uFC45", WordRange{41, 41}, true));
  EXPECT_EQ(lines_json(page, fitting_starts()),
            "[{\"t\":\"s\",\"c\":true,\"w\":\"\uFB53\",\"s\":2},"
            "{\"t\":\"b\",\"c\":true,\"w\":\"\",\"s\":2},"
            "{\"t\":\"a\",\"c\":false,\"w\":\"\uFC41 \uFC42 \uFC43 \uFC44\",\"a\":[2,2,3,3]},"
            "{\"t\":\"a\",\"c\":true,\"w\":\"\uFC45\",\"a\":[3]}]");
}

// Each case keeps the line but leaves out "a": no range, a range past kLastWordId, or piece and id
// counts that differ. The last case uses starts whose end marker is not kWordPositionsEnd.
TEST(LinesJson, LeavesOutAWhereTheNumberingDoesNotCheckOut) {
  const std::vector<std::tuple<const char*, MushafLine, WordStarts>> cases = {
      {"no word range", ayah_line("\uFC41", std::nullopt), fitting_starts()},
      {"beyond the last word", ayah_line("\uFC41 \uFC42", WordRange{kLastWordId, kLastWordId + 1}),
       fitting_starts()},
      {"fewer pieces than ids", ayah_line("\uFC41 \uFC42", WordRange{37, 39}), fitting_starts()},
      {"more pieces than ids", ayah_line("\uFC41 \uFC42 \uFC43", WordRange{37, 38}),
       fitting_starts()},
      {"text that does not fit the layout", ayah_line("\uFC41", WordRange{37, 37}),
       WordStarts{{1, 37, 39}, kWordPositionsEnd + 1}},
  };
  for (const auto& [name, line, starts] : cases) {
    MushafPage page;
    page.lines.push_back(line);
    const std::string stored = lines_json(page, starts);
    EXPECT_EQ(stored.find("\"a\":"), std::string::npos) << name << ": " << stored;
    EXPECT_TRUE(stored.starts_with("[{\"t\":\"a\",\"c\":false,\"w\":")) << name;
  }
}

// The double space leaves an empty piece that is skipped, so two pieces match ids 37 and 38, both
// in ayah 2.
TEST(LinesJson, EmptyPiecesDoNotCountAsWords) {
  MushafPage page;
  page.lines.push_back(ayah_line("\uFC41  \uFC42", WordRange{37, 38}));
  EXPECT_NE(lines_json(page, fitting_starts()).find("\"a\":[2,2]"), std::string::npos);
}

}  // namespace
}  // namespace lumara::mushaf
