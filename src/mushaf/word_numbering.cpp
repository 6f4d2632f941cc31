#include "mushaf/word_numbering.h"

#include <unicode/utf8.h>

#include <algorithm>

namespace lumara::mushaf {
namespace {

// Combining Arabic marks: harakat, Quranic annotation signs, small high letters. A piece
// made of these alone is a pause mark or a stray sign, not a word.
bool is_arabic_mark(UChar32 c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x08D3 && c <= 0x08FF);
}

bool holds_word_character(std::string_view piece) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
  const auto length = static_cast<std::int32_t>(piece.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // An ill-formed sequence (c < 0) is some character, not a mark.
    if (!is_arabic_mark(c)) return true;
  }
  return false;
}

}  // namespace

std::uint32_t ayah_word_count(std::string_view text, std::uint16_t surah, std::uint16_t ayah) {
  std::uint32_t count = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t space = std::min(text.find(' ', from), text.size());
    if (holds_word_character(text.substr(from, space - from))) ++count;
    from = space + 1;
  }
  if (ayah == 1 && surah != 1 && surah != 9) count = count >= 4 ? count - 4 : 0;
  return count;
}

std::optional<std::uint32_t> WordStarts::ayah_of(std::uint32_t id) const {
  const auto after = std::upper_bound(starts.begin(), starts.end(), id);
  if (after == starts.begin()) return std::nullopt;
  return static_cast<std::uint32_t>(after - starts.begin());
}

WordStarts word_starts(std::span<const AyahText> ayat) {
  WordStarts result;
  result.starts.reserve(ayat.size());
  std::uint32_t position = 1;
  for (const auto& ayah : ayat) {
    result.starts.push_back(position);
    const std::uint32_t words = ayah_word_count(ayah.text, ayah.surah, ayah.ayah);
    const bool no_end_position = ayah.surah == 37 && ayah.ayah == 130 && words != 0;
    position += words + (no_end_position ? 0 : 1);
  }
  result.end = position;
  return result;
}

}  // namespace lumara::mushaf
