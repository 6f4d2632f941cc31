// The mushaf's word numbering in terms of the stored Tanzil text: which global ayah a
// layout word id belongs to.
//
// The layout numbers the words of all ayat in canonical order from 1, and every ayah
// takes one more position after its last word (the ayah-end ornament). The Tanzil text
// splits words a little differently from the print (stand-alone pause marks, the basmala
// at the head of ayah 1), so the count below corrects for both; on the shipped text the
// positions end at exactly kWordPositionsEnd, which is what makes the mapping trustworthy.
//
// Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumara::mushaf {

// Word ids of the layout run 1..kLastWordId; the position after the last ayah is one more.
inline constexpr std::uint32_t kLastWordId = 83'668;
inline constexpr std::uint32_t kWordPositionsEnd = kLastWordId + 1;

struct AyahText {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  std::string text;
};

// Pieces of `text` between single spaces that hold at least one character which is not a
// combining Arabic mark (so a pause mark standing alone is not a word). Ayah 1 of every
// surah but 1 and 9 loses the four basmala words (not below 0).
std::uint32_t ayah_word_count(std::string_view text, std::uint16_t surah, std::uint16_t ayah);

struct WordStarts {
  // starts[i] is the first word position of the (i+1)-th ayah in the order given.
  std::vector<std::uint32_t> starts;
  // The position after the last ayah: kWordPositionsEnd when the text fits the layout.
  std::uint32_t end = 1;

  bool fits_layout() const { return end == kWordPositionsEnd; }
  // The 1-based global ayah number holding word `id`: the count of ayat starting at or
  // before it. Nothing for an id before the first ayah.
  std::optional<std::uint32_t> ayah_of(std::uint32_t id) const;
};

// `ayat` in canonical order. 37:130 takes no extra position when it has words: the
// Tanzil text writes one printed word of it as two ("il yasin"), so its count is one
// too many, and leaving out its end position evens that out.
WordStarts word_starts(std::span<const AyahText> ayat);

}  // namespace lumara::mushaf
