// The mushaf layout: parsing the archive's surah header glyphs and page lines into
// checked values, and writing a page as the `lines` JSON that the reading command serves
// unchanged.
//
// Pure functions, callable from any thread (the unpacking runs on a blocking worker).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "mushaf/word_numbering.h"

namespace lumara::mushaf {

inline constexpr std::size_t kPageCount = 604;
inline constexpr std::size_t kSurahCount = 114;
inline constexpr std::size_t kMaxLinesPerPage = 16;
inline constexpr std::size_t kMaxHeaderGlyphs = 16;  // characters of one surah name
inline constexpr std::size_t kMaxAyahLineChars = 400;

struct WordRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

struct MushafLine {
  enum class Type : std::uint8_t { Ayah, Basmala, Header };
  Type type = Type::Ayah;
  bool centred = false;
  std::string glyphs;       // the line's text in its font's encoding; empty for a basmala
  std::uint16_t surah = 0;  // basmala and header lines: the surah they belong to
  // Ayah lines whose ids are both present, first >= 1 and last >= first.
  std::optional<WordRange> words;
};

struct MushafPage {
  std::vector<MushafLine> lines;
};

// The 114 header glyph strings, trimmed, surah 1 first. Errors: "surah_name.json: {}"
// with the parser's message, "surah_name.json: not 114 glyphs".
Result<std::vector<std::string>> parse_surah_names(std::string_view json);

// The 604 pages, page 1 first, with the header glyphs filled in from `surah_names`.
// Errors: "quran_pages.json: {}" (not JSON, or a value of the wrong kind),
// "quran_pages.json: not 604 pages", "quran_pages.json: page {} is malformed",
// "page {}: a malformed ayah line", "page {}: a header without a surah",
// "page {}: unknown line type {}".
Result<std::vector<MushafPage>> parse_pages(std::string_view json,
                                            const std::vector<std::string>& surah_names);

// The stored form of a page: [{"t","c","w"[,"s"][,"a"]}, …] with no white space. Ayah
// lines get "a" (the global ayah number of each word) only when `starts` fits the
// layout and the line's word range and text agree with it.
std::string lines_json(const MushafPage& page, const WordStarts& starts);

}  // namespace lumara::mushaf
