// The forms an Arabic query is matched against. An ayah is searched in three spellings:
// the Uthmani text with its superscript alef dropped (the stored `norm`), the same text
// with that alef read as a plain alef, and Tanzil's Simple Clean copy, which spells
// words as readers type them (الزكاة where the Uthmani writes ٱلزَّكَوٰةَ, يا أيها for
// يَـٰٓأَيُّهَا). Each form is a list of words: the space-separated tokens of the text,
// normalised, without the tokens that hold no letter (stand-alone pause marks, the rub
// el hizb, the sajdah sign), so that a phrase typed with single spaces matches across a
// pause mark. The basmalah that opens ayah 1 of most surahs is not part of that ayah and
// is left out of its forms.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/arabic.h"

namespace lumara {

struct SearchWord {
  std::string form;       // normalised
  std::size_t begin = 0;  // byte offsets of the token in the text it came from
  std::size_t end = 0;
};

// The words of `text` (split at U+0020), normalised with the superscript alef read as
// `dagger` says; tokens without an Arabic letter are left out.
std::vector<SearchWord> search_words(std::string_view text, DaggerAlef dagger);

// How many leading words of `words` are the basmalah that opens ayah `ayah` of surah
// `surah` without being part of it: 4 for ayah 1 of surahs 2 to 114 other than 9 when
// those words are the basmalah, else 0. In 1:1 the basmalah is the ayah itself.
std::size_t basmalah_words(std::uint16_t surah, std::uint16_t ayah,
                           std::span<const SearchWord> words);

// The forms of words [first, end) joined by single spaces.
std::string joined_form(std::span<const SearchWord> words, std::size_t first = 0);

// The three search forms of one ayah, basmalah left out.
struct AyahSearchForms {
  std::string uthmani;  // superscript alef dropped
  std::string alef;     // superscript alef read as alef
  std::string simple;   // Simple Clean spelling
};

// `uthmani` is the ayah's stored text, `simple` its Simple Clean line (either form of
// the Simple Clean text: normalising it again changes nothing).
AyahSearchForms ayah_search_forms(std::uint16_t surah, std::uint16_t ayah, std::string_view uthmani,
                                  std::string_view simple);

// The row id of an ayah in the Arabic search index: surah * 1000 + ayah, so that row
// id order is the canonical order.
constexpr std::int64_t search_rowid(std::uint16_t surah, std::uint16_t ayah) {
  return std::int64_t{surah} * 1000 + ayah;
}

// The query as the forms are searched: normalised, without "%" and "_", its words
// joined by single spaces. Empty when no word is left.
std::string query_search_form(std::string_view query);

// Which words of `to` each word of `from` corresponds to, for two spellings of the same
// ayah: [first, end) indexes into `to`, one range per word of `from`. Words are paired
// by their consonantal skeleton (without alef, waw, yeh and hamza, teh marbuta as heh,
// doubled letters once), one to one or where one spelling joins two words of the other
// (يا أيها and يايها); where the skeletons part, the next words that agree again are
// found and the words between are given the span between.
struct WordSpan {
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const WordSpan&) const = default;
};
std::vector<WordSpan> align_words(std::span<const SearchWord> from, std::span<const SearchWord> to);

}  // namespace lumara
