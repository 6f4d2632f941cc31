/*
 * Reads the surahs document compiled into the program into a table of 114 SurahMeta entries.
 * parse_surah_meta parses it with nlohmann::json and reads each field through read_u16 or
 * read_text. Any missing, mistyped or misnumbered entry becomes a single error that names its
 * position. compiled_surah_meta wraps the embedded bytes and caches the result in a function-local
 * static.
 */
#include "text/surah_meta.h"

#include <nlohmann/json.hpp>

#include "text/page_map.h"

// The shipped surahs document, compiled into lumara_core at build time.
extern "C" const unsigned char lumara_surahs_json[];
extern "C" const unsigned int lumara_surahs_json_len;

namespace lumara {
namespace {

using nlohmann::json;

CoreError broken(std::string_view why) {
  return CoreError::invalid("surahs.json: " + std::string(why));
}

bool read_u16(const json& object, const char* key, std::uint16_t& out) {
  const auto found = object.find(key);
  // Only a non-negative JSON integer is accepted; a negative, fractional, string or missing value
  // returns false and leaves `out` untouched.
  if (found == object.end() || !found->is_number_unsigned()) return false;
  const auto value = found->get<std::uint64_t>();
  if (value > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

bool read_text(const json& object, const char* key, std::string& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

}  // namespace

Result<std::vector<SurahMeta>> parse_surah_meta(std::string_view text) {
  json doc;
  try {
    // json::parse throws on malformed text, and its message becomes part of the error.
    doc = json::parse(text);
  } catch (const json::exception& error) {
    return fail(broken(error.what()));
  }
  if (!doc.is_object()) return fail(broken("not a JSON object"));
  const auto surahs = doc.find("surahs");
  // The array must hold exactly 114 items before any entry is read.
  if (surahs == doc.end() || !surahs->is_array() || surahs->size() != kSurahCount) {
    return fail(broken("\"surahs\" must hold " + std::to_string(kSurahCount) + " objects"));
  }

  std::vector<SurahMeta> table;
  table.reserve(kSurahCount);
  for (const auto& item : *surahs) {
    SurahMeta meta;
    // The && chain stops at the first missing field; the half-filled meta is then thrown away.
    const bool complete =
        item.is_object() && read_u16(item, "n", meta.n) && read_u16(item, "ayat", meta.ayat) &&
        read_text(item, "ar", meta.ar) && read_text(item, "translit", meta.translit) &&
        read_text(item, "en", meta.en) && read_text(item, "revelation", meta.revelation) &&
        read_text(item, "meaning_id", meta.meaning_id) &&
        read_u16(item, "start_page", meta.start_page);
    // Positions are 1-based. Requiring n to equal the position makes table[i] surah i + 1, and
    // also rules out duplicate or skipped numbers.
    const std::size_t position = table.size() + 1;
    if (!complete)
      return fail(broken("surah entry " + std::to_string(position) + " is incomplete"));
    if (meta.n != position) {
      return fail(broken("surah entry " + std::to_string(position) + " has number " +
                         std::to_string(meta.n)));
    }
    table.push_back(std::move(meta));
  }
  return table;
}

const Result<std::vector<SurahMeta>>& compiled_surah_meta() {
  // The length comes from the embedded length symbol, not from a terminator. The static is
  // initialised once, even with concurrent callers, and a parse error stays cached.
  static const Result<std::vector<SurahMeta>> table = parse_surah_meta(
      std::string_view(reinterpret_cast<const char*>(lumara_surahs_json), lumara_surahs_json_len));
  return table;
}

}  // namespace lumara
