/*
 * Turns the bytes of a Tanzil text file into ayah records in file order. parse_tanzil checks all
 * the UTF-8 once, drops a leading byte-order mark, then cuts the input line by line. Each kept
 * line is split at its first two bars, its text is checked with is_good_text and its two numbers
 * with parse_u16. The first bad line ends the parse with an error that names its line number.
 */
#include "text/tanzil.h"

#include <optional>

#include "text/page_map.h"
#include "util/utf8.h"

namespace lumara {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_blank(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto c = utf8::next(line, pos);
    if (!c || !utf8::is_white_space(*c)) return false;
  }
  return true;
}

// Plain decimal digits only: no sign, no white space, at most 65,535.
std::optional<std::uint16_t> parse_u16(std::string_view field) {
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

bool is_good_text(std::string_view text) {
  if (text.empty()) return false;
  std::size_t chars = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = utf8::next(text, pos);  // the whole file was validated before
    // Rejects the C0 controls, tab included, and the range from DEL through the C1 controls.
    if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
    // Counting stops at the first code point past the cap, so the rest of a long text is never
    // walked.
    if (++chars > kMaxAyahChars) return false;
  }
  return true;
}

CoreError line_error(std::size_t line, std::string_view what) {
  return CoreError::invalid("Tanzil line " + std::to_string(line) + ": " + std::string(what));
}

}  // namespace

Result<std::vector<TanzilAyah>> parse_tanzil(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return fail(CoreError::invalid("Tanzil file: not UTF-8"));
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());

  std::vector<TanzilAyah> records;
  records.reserve(kAyahCount);
  // Counts every physical line, including comment and blank ones, so the numbers in errors match
  // the file.
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without LF takes the rest of the input. A final LF leaves the input empty, so no
    // extra empty line is read after it.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('#') || is_blank(line)) continue;

    const std::size_t first = line.find('|');
    const std::size_t second = first == std::string_view::npos ? first : line.find('|', first + 1);
    if (second == std::string_view::npos) return fail(line_error(number, "expected sura|aya|text"));
    const std::string_view text = line.substr(second + 1);
    // The text is checked before the numbers, so a line that is wrong in both reports "bad text".
    if (!is_good_text(text)) return fail(line_error(number, "bad text"));
    const auto surah = parse_u16(line.substr(0, first));
    const auto ayah = parse_u16(line.substr(first + 1, second - first - 1));
    if (!surah || !ayah) return fail(line_error(number, "not a number"));
    records.push_back(TanzilAyah{std::string(text), *surah, *ayah});
  }
  return records;
}

Result<std::vector<TanzilAyah>> parse_tanzil(std::span<const std::uint8_t> bytes) {
  return parse_tanzil(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace lumara
