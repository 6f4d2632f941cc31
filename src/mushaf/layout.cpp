/*
 * Parses the archive's surah-name and page JSON into checked MushafPage values, and writes a page
 * back as compact JSON. parse_pages first turns the nlohmann document into RawPage and RawLine
 * records that only check JSON kinds, then drops the document. It then runs convert_line over
 * every line in page order, carrying the current surah across lines and pages, so a basmala takes
 * the surah of the latest header. lines_json writes short keys and adds per-word ayah numbers only
 * when the WordStarts table and the line agree.
 */
#include "mushaf/layout.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace lumara::mushaf {
namespace {

using nlohmann::json;

// Strips White_Space characters (the Unicode property) from both ends.
std::string_view trim(std::string_view text) {
  // U8_NEXT and U8_PREV give a negative code point for an ill-formed sequence, which stops
  // trimming there; U8_PREV is bounded by begin, so the two loops never cross.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

struct TextShape {
  std::size_t characters = 0;
  bool has_control = false;
};

// Counts code points and looks for C0/C1 controls. Input comes from the JSON parser,
// which has already refused ill-formed UTF-8.
TextShape shape_of(std::string_view text) {
  TextShape shape;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    ++shape.characters;
    // C0 is below 0x20, and 0x7F to 0x9F covers DEL and the C1 range.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) shape.has_control = true;
  }
  return shape;
}

// Counts the runs between single spaces, ignoring empty ones. "ab  c " splits into "ab", "", "c",
// "", which gives 2, and an empty string gives 0.
std::size_t non_empty_pieces(std::string_view text) {
  std::size_t count = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t space = std::min(text.find(' ', from), text.size());
    if (space > from) ++count;
    from = space + 1;
  }
  return count;
}

// nlohmann stores a parsed non-negative integer as unsigned, and is_number_integer is true for
// both kinds, hence the exclusion; floats, strings and other kinds give nothing.
std::optional<std::int64_t> as_integer(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Beyond any word id or surah; clamp so range checks still refuse it.
    if (number > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MAX;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

// The archive's line and page records, with the JSON kinds checked.
struct RawLine {
  std::string line_type;
  bool is_centered = false;
  // A surah_number of any other kind is silently dropped rather than refused; convert_line refuses
  // only header lines that lack one.
  std::optional<std::int64_t> surah_number;  // nothing unless an integer
  std::string content;
  std::optional<std::int64_t> first_word_id;
  std::optional<std::int64_t> last_word_id;
};

struct RawPage {
  std::int64_t page_number = 0;
  std::vector<RawLine> lines;
};

// An absent key and an explicit null both succeed with an empty id; any non-integer value is an
// error naming the key.
Result<std::optional<std::int64_t>> optional_id(const json& line, const char* key,
                                                const std::string& where) {
  const auto found = line.find(key);
  if (found == line.end() || found->is_null()) return std::optional<std::int64_t>{};
  if (auto number = as_integer(*found)) return std::optional<std::int64_t>{*number};
  return fail(CoreError::invalid("quran_pages.json: " + where + ": \"" + key +
                                 "\" is not an integer or null"));
}

// `where` arrives as "entry N line K", both counted from 1.
Result<RawLine> read_raw_line(const json& line, const std::string& where) {
  auto refuse = [&](std::string_view what) {
    return fail(CoreError::invalid("quran_pages.json: " + where + ": " + std::string(what)));
  };
  if (!line.is_object()) return refuse("not an object");
  RawLine raw;
  const auto type = line.find("line_type");
  if (type == line.end() || !type->is_string()) return refuse("\"line_type\" is not a string");
  raw.line_type = type->get<std::string>();
  const auto centred = line.find("is_centered");
  if (centred == line.end() || !centred->is_boolean()) {
    return refuse("\"is_centered\" is not a boolean");
  }
  raw.is_centered = centred->get<bool>();
  const auto content = line.find("content");
  if (content == line.end() || !content->is_string()) return refuse("\"content\" is not a string");
  raw.content = content->get<std::string>();
  if (const auto surah = line.find("surah_number"); surah != line.end()) {
    raw.surah_number = as_integer(*surah);
  }
  auto first = optional_id(line, "first_word_id", where);
  if (!first) return fail(first.error());
  raw.first_word_id = *first;
  auto last = optional_id(line, "last_word_id", where);
  if (!last) return fail(last.error());
  raw.last_word_id = *last;
  return raw;
}

// Stops at the first bad entry, so only one error is ever reported.
Result<std::vector<RawPage>> read_raw_pages(const json& document) {
  if (!document.is_array()) {
    return fail(CoreError::invalid("quran_pages.json: not an array of pages"));
  }
  std::vector<RawPage> pages;
  pages.reserve(document.size());
  for (std::size_t index = 0; index < document.size(); ++index) {
    const json& page = document[index];
    const std::string where = "entry " + std::to_string(index + 1);
    if (!page.is_object()) {
      return fail(CoreError::invalid("quran_pages.json: " + where + ": not an object"));
    }
    RawPage raw;
    const auto number = page.find("page_number");
    // A missing page_number and one of the wrong kind both end up as the same "not an integer"
    // error.
    const auto value = number == page.end() ? std::nullopt : as_integer(*number);
    if (!value) {
      return fail(
          CoreError::invalid("quran_pages.json: " + where + ": \"page_number\" is not an integer"));
    }
    raw.page_number = *value;
    const auto lines = page.find("lines");
    if (lines == page.end() || !lines->is_array()) {
      return fail(CoreError::invalid("quran_pages.json: " + where + ": \"lines\" is not an array"));
    }
    raw.lines.reserve(lines->size());
    for (std::size_t k = 0; k < lines->size(); ++k) {
      auto line = read_raw_line((*lines)[k], where + " line " + std::to_string(k + 1));
      if (!line) return fail(line.error());
      raw.lines.push_back(std::move(*line));
    }
    pages.push_back(std::move(raw));
  }
  return pages;
}

// current_surah is read and written across calls, so the caller must pass lines in page and line
// order.
Result<MushafLine> convert_line(const RawLine& raw, std::size_t page, std::uint16_t& current_surah,
                                const std::vector<std::string>& surah_names) {
  const std::string where = "page " + std::to_string(page);
  MushafLine line;
  if (raw.line_type == "ayah") {
    const std::string_view text = trim(raw.content);
    const TextShape shape = shape_of(text);
    // The limit counts code points of the trimmed text, not bytes.
    if (text.empty() || shape.characters > kMaxAyahLineChars || shape.has_control) {
      return fail(CoreError::invalid(where + ": a malformed ayah line"));
    }
    line.type = MushafLine::Type::Ayah;
    line.centred = raw.is_centered;
    line.glyphs = std::string(text);
    // A missing, zero or reversed pair leaves words empty; the line is still kept. The bounds make
    // both uint32 casts lossless.
    if (raw.first_word_id && raw.last_word_id && *raw.first_word_id >= 1 &&
        *raw.last_word_id >= *raw.first_word_id && *raw.last_word_id <= UINT32_MAX) {
      line.words = WordRange{static_cast<std::uint32_t>(*raw.first_word_id),
                             static_cast<std::uint32_t>(*raw.last_word_id)};
    }
    return line;
  }
  // The content is ignored, glyphs stays empty, and the surah comes from the last header seen,
  // which may lie on an earlier page.
  if (raw.line_type == "basmallah") {
    line.type = MushafLine::Type::Basmala;
    line.centred = true;
    line.surah = current_surah;
    return line;
  }
  if (raw.line_type == "surah_name") {
    const auto surah = raw.surah_number;
    // Only 1 to 114 is accepted, which keeps the surah_names index below in range, since
    // parse_pages checked its size.
    if (!surah || *surah < 1 || *surah > static_cast<std::int64_t>(kSurahCount)) {
      return fail(CoreError::invalid(where + ": a header without a surah"));
    }
    current_surah = static_cast<std::uint16_t>(*surah);
    line.type = MushafLine::Type::Header;
    line.centred = true;
    line.surah = current_surah;
    line.glyphs = surah_names[current_surah - 1];
    return line;
  }
  return fail(CoreError::invalid(where + ": unknown line type " + raw.line_type));
}

}  // namespace

// Each entry is trimmed and must be a non-empty string of at most kMaxHeaderGlyphs code points;
// every refusal uses the same "not 114 glyphs" message.
Result<std::vector<std::string>> parse_surah_names(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    return fail(CoreError::invalid(std::string("surah_name.json: ") + error.what()));
  }
  const auto refuse = [] { return fail(CoreError::invalid("surah_name.json: not 114 glyphs")); };
  if (!document.is_array() || document.size() != kSurahCount) return refuse();
  std::vector<std::string> names;
  names.reserve(kSurahCount);
  for (const json& entry : document) {
    if (!entry.is_string()) return refuse();
    const std::string_view name = trim(entry.get_ref<const std::string&>());
    if (name.empty() || shape_of(name).characters > kMaxHeaderGlyphs) return refuse();
    names.emplace_back(name);
  }
  return names;
}

Result<std::vector<MushafPage>> parse_pages(std::string_view text,
                                            const std::vector<std::string>& surah_names) {
  if (surah_names.size() != kSurahCount) {
    return fail(CoreError::invalid("surah_name.json: not 114 glyphs"));
  }
  std::vector<RawPage> raw_pages;
  {
    json document;
    try {
      document = json::parse(text);
    } catch (const json::exception& error) {
      return fail(CoreError::invalid(std::string("quran_pages.json: ") + error.what()));
    }
    auto read = read_raw_pages(document);
    if (!read) return fail(read.error());
    raw_pages = std::move(*read);
  }  // the parsed document is several times the size of the records; drop it here
  // The count is checked after the kind checks, so a bad value in any entry is reported before a
  // wrong page count.
  if (raw_pages.size() != kPageCount) {
    return fail(CoreError::invalid("quran_pages.json: not 604 pages"));
  }

  std::vector<MushafPage> pages(kPageCount);
  // Starts at 1, so a basmala placed before any header belongs to surah 1.
  std::uint16_t current_surah = 1;
  for (std::size_t k = 1; k <= kPageCount; ++k) {
    const RawPage& raw = raw_pages[k - 1];
    // page_number must equal the entry's position, so the entries must run 1 to 604 in order, each
    // with 1 to kMaxLinesPerPage lines.
    if (raw.page_number != static_cast<std::int64_t>(k) || raw.lines.empty() ||
        raw.lines.size() > kMaxLinesPerPage) {
      return fail(
          CoreError::invalid("quran_pages.json: page " + std::to_string(k) + " is malformed"));
    }
    MushafPage& page = pages[k - 1];
    page.lines.reserve(raw.lines.size());
    for (const RawLine& raw_line : raw.lines) {
      auto line = convert_line(raw_line, k, current_surah, surah_names);
      if (!line) return fail(line.error());
      page.lines.push_back(std::move(*line));
    }
  }
  return pages;
}

std::string lines_json(const MushafPage& page, const WordStarts& starts) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const MushafLine& line : page.lines) {
    nlohmann::ordered_json object;
    switch (line.type) {
      case MushafLine::Type::Ayah:
        object["t"] = "a";
        break;
      case MushafLine::Type::Basmala:
        object["t"] = "b";
        break;
      case MushafLine::Type::Header:
        object["t"] = "s";
        break;
    }
    object["c"] = line.centred;
    object["w"] = line.glyphs;
    // Header and basmala lines carry "s". An ayah line gets "a" only when its glyph text has as
    // many pieces as its range has ids, for example 5 pieces for words 10 to 14, and the other
    // checks hold.
    if (line.type != MushafLine::Type::Ayah) {
      object["s"] = line.surah;
    } else if (starts.fits_layout() && line.words && line.words->last <= kLastWordId &&
               non_empty_pieces(line.glyphs) == line.words->last - line.words->first + 1) {
      nlohmann::ordered_json ayat = nlohmann::ordered_json::array();
      for (std::uint32_t id = line.words->first; id <= line.words->last; ++id) {
        // Every id >= 1 has an ayah: the first ayah starts at position 1.
        ayat.push_back(starts.ayah_of(id).value_or(0));
      }
      object["a"] = std::move(ayat);
    }
    out.push_back(std::move(object));
  }
  // The glyph strings were checked as UTF-8 by the parser; replacing rather than throwing
  // keeps a hand-built page from aborting a transaction half-way.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lumara::mushaf
