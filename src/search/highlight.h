// The two highlighters: matching words (or, for Chinese, matching substrings) of a
// hit's translation are wrapped in "<mark>" and "</mark>" for the window.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/stem.h"

namespace lumara {

inline constexpr std::string_view kMarkOpen = "<mark>";
inline constexpr std::string_view kMarkClose = "</mark>";

// What a query word marks: the word and its accepted corrections, and its stem.
struct MarkTerm {
  std::vector<std::string> variants;  // lower-case
  std::string stem;
};

// Marks each text word (a maximal run of word characters; the hyphen is not one) that,
// lower-cased as w, has a variant of at least 3 characters as a prefix, equals a shorter
// variant, or has the stem of a term when that stem has at least 3 characters and w
// stems to it. Words, variants and stems are compared as the full-text index compares
// them, without the diacritics of Latin letters, so that every word the search matched
// is marked: "eternel" marks "éternels". Everything else is copied unchanged.
std::string mark_words(std::string_view text, std::span<const MarkTerm> terms, StemmerKind kind);

// mark_words for many texts with the same terms: remembers the verdict on each distinct
// text word, so that a word is lower-cased and stemmed once per search, not once per hit.
class WordMarker {
 public:
  WordMarker(std::span<const MarkTerm> terms, StemmerKind kind);
  std::string mark(std::string_view text);

 private:
  bool matches(const std::string& lower) const;
  bool matches_word(std::string_view word);

  std::vector<MarkTerm> terms_;  // folded (see fold_diacritics)
  StemmerKind kind_;
  bool uses_stems_ = false;
  std::unordered_map<std::string, bool> verdicts_;
};

// Marks occurrences of the words, left to right without overlap: at each step the
// earliest occurrence of any word, the longest at equal positions.
std::string mark_substrings(std::string_view text, std::span<const std::string> words);

}  // namespace lumara
