/*
 * Marks the words of an ayah's stored text that a searched form touches, as runs given in UTF-16
 * offsets. It first tries the stored words with the superscript alef dropped. If nothing is
 * touched, it tries them with that alef read as alef. If still nothing is touched, it finds the
 * Simple Clean words the form touches and marks the stored words that align_words pairs with them.
 * Words before `first` (the opening basmalah, per basmalah_words) are left out of every joined
 * string, so they are never marked.
 */
#include "search/arabic_marks.h"

#include <algorithm>
#include <span>

#include "text/search_forms.h"
#include "util/utf8.h"

namespace lumara {
namespace {

// Indexes (into `words`, from `first`) of the words that an occurrence of `form` in
// their joined form touches.
std::vector<bool> touched_words(std::span<const SearchWord> words, std::size_t first,
                                std::string_view form) {
  // Indexed like `words`, so the basmalah entries below `first` stay false; an empty form touches
  // nothing.
  std::vector<bool> touched(words.size(), false);
  if (form.empty()) return touched;
  std::string joined;
  std::vector<std::size_t> starts;  // byte offset of each word in `joined`
  for (std::size_t i = first; i < words.size(); ++i) {
    // Words are joined by one space, so a form holding a space can match across a word boundary.
    if (!joined.empty()) joined += ' ';
    starts.push_back(joined.size());
    joined += words[i].form;
  }
  for (std::size_t at = joined.find(form); at != std::string::npos;
       at = joined.find(form, at + form.size())) {
    const std::size_t end = at + form.size();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t word_end = starts[k] + words[first + k].form.size();
      // A word is touched when its byte range overlaps the occurrence. With "ab" at 0..2 and "cd"
      // at 3..5, "b c" at 1..4 touches both, while " " at 2..3 touches neither.
      if (starts[k] < end && word_end > at) touched[first + k] = true;
    }
  }
  return touched;
}

// UTF-16 length of text[0, byte).
std::size_t utf16_offset(std::string_view text, std::size_t byte) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < byte && pos < text.size();) {
    const auto c = utf8::next(text, pos);
    // Scalars above 0xFFFF take a surrogate pair; a malformed byte counts as one unit.
    units += c && *c > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace

std::vector<ArabicMark> arabic_marks(std::uint16_t surah, std::uint16_t ayah, std::string_view text,
                                     std::string_view simple, std::string_view form) {
  const auto words = search_words(text, DaggerAlef::Dropped);
  const std::size_t first = basmalah_words(surah, ayah, words);

  std::vector<bool> marked = touched_words(words, first, form);
  // Nothing matched in the dropped-alef form, so the form with the alef read as alef gets its
  // turn.
  if (std::ranges::find(marked, true) == marked.end()) {
    const auto alef_words = search_words(text, DaggerAlef::AsAlef);
    marked = touched_words(alef_words, first, form);
  }
  if (std::ranges::find(marked, true) == marked.end()) {
    const auto simple_words = search_words(simple, DaggerAlef::Dropped);
    const std::size_t simple_first = basmalah_words(surah, ayah, simple_words);
    const std::vector<bool> in_simple = touched_words(simple_words, simple_first, form);
    const std::span<const SearchWord> from(simple_words.begin() + simple_first, simple_words.end());
    const std::span<const SearchWord> to(words.begin() + first, words.end());
    // spans[k] is the range of `to` words paired with Simple Clean word k, both counted from their
    // own basmalah end.
    const auto spans = align_words(from, to);
    for (std::size_t k = 0; k < spans.size(); ++k) {
      if (!in_simple[simple_first + k]) continue;
      for (std::size_t u = spans[k].first; u < spans[k].end; ++u) marked[first + u] = true;
    }
  }

  std::vector<ArabicMark> marks;
  std::size_t open_begin = 0;
  std::size_t open_end = 0;
  bool open = false;
  // A run stretches from the first marked word's begin to the last one's end, so spaces and pause
  // marks between them fall inside one mark.
  auto close = [&] {
    if (!open) return;
    marks.push_back({utf16_offset(text, open_begin), utf16_offset(text, open_end)});
    open = false;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    // An unmarked word ends the current run.
    if (!marked[i]) {
      close();
      continue;
    }
    if (!open) {
      open_begin = words[i].begin;
      open = true;
    }
    open_end = words[i].end;
  }
  close();
  return marks;
}

}  // namespace lumara
