/*
 * Wraps matched translation words in mark tags. WordMarker folds the terms' variants and stems
 * once. mark splits text into runs of word characters and asks matches_word, which caches a
 * verdict per distinct run. matches checks variants, then, only if some stem is long enough, the
 * run's stem. mark_substrings instead marks raw occurrences by position.
 */
#include "search/highlight.h"

#include "search/fts_query.h"
#include "util/utf8.h"

namespace lumara {
WordMarker::WordMarker(std::span<const MarkTerm> terms, StemmerKind kind) : kind_(kind) {
  for (const auto& term : terms) {
    MarkTerm folded{{}, fold_diacritics(term.stem)};
    for (const auto& variant : term.variants) folded.variants.push_back(fold_diacritics(variant));
    // When no stem reaches three characters, matches skips stemming altogether.
    uses_stems_ |= utf8::length(folded.stem) >= kPrefixMinCharacters;
    terms_.push_back(std::move(folded));
  }
}

bool WordMarker::matches(const std::string& lower) const {
  const std::string folded = fold_diacritics(lower);
  for (const auto& term : terms_) {
    for (const auto& variant : term.variants) {
      // A variant such as "eter" (4 characters) marks any word starting with it; a two-character
      // variant marks only an equal word.
      if (utf8::length(variant) >= kPrefixMinCharacters ? folded.starts_with(variant)
                                                        : folded == variant) {
        return true;
      }
    }
  }
  if (!uses_stems_) return false;
  // The index holds the stems of the words as written, folded when it compares them.
  const std::string stemmed = fold_diacritics(stem(kind_, lower));
  for (const auto& term : terms_) {
    if (utf8::length(term.stem) >= kPrefixMinCharacters && stemmed == term.stem) return true;
  }
  return false;
}

bool WordMarker::matches_word(std::string_view word) {
  // The cache is keyed on the word exactly as written, so "Word" and "word" get separate entries.
  if (auto found = verdicts_.find(std::string(word)); found != verdicts_.end())
    return found->second;
  // tokenise of a run of word characters is that run lower-cased, as one word.
  const auto lowered = tokenise(word);
  // Anything that does not come back as one word is never marked.
  const bool verdict = lowered.size() == 1 && matches(lowered.front());
  verdicts_.emplace(std::string(word), verdict);
  return verdict;
}

std::string WordMarker::mark(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t word_start = std::string_view::npos;
  auto flush = [&](std::size_t end) {
    const std::string_view word = text.substr(word_start, end - word_start);
    if (matches_word(word)) {
      out += kMarkOpen;
      out += word;
      out += kMarkClose;
    } else {
      out += word;
    }
    word_start = std::string_view::npos;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t here = pos;
    const auto c = utf8::next(text, pos);
    // A malformed byte ends a word and is copied as is.
    if (c && is_word_character(*c)) {
      if (word_start == std::string_view::npos) word_start = here;
      continue;
    }
    if (word_start != std::string_view::npos) flush(here);
    // Separator bytes are copied unchanged between words.
    out += text.substr(here, pos - here);
  }
  // A word that runs to the end of the text still has to be flushed.
  if (word_start != std::string_view::npos) flush(text.size());
  return out;
}

std::string mark_words(std::string_view text, std::span<const MarkTerm> terms, StemmerKind kind) {
  return WordMarker(terms, kind).mark(text);
}

std::string mark_substrings(std::string_view text, std::span<const std::string> words) {
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t from = 0;
  for (;;) {
    std::size_t best = std::string_view::npos;
    std::size_t best_length = 0;
    for (const auto& word : words) {
      // An empty word would be found at `from` with length 0 and never move `from`, so it is
      // skipped.
      if (word.empty()) continue;
      const std::size_t at = text.find(word, from);
      if (at == std::string_view::npos) continue;
      // With "ab" and "abc" both at 1 in "xabc", the longer wins: x<mark>abc</mark>.
      if (at < best || (at == best && word.size() > best_length)) {
        best = at;
        best_length = word.size();
      }
    }
    if (best == std::string_view::npos) break;
    out += text.substr(from, best - from);
    out += kMarkOpen;
    out += text.substr(best, best_length);
    out += kMarkClose;
    from = best + best_length;
  }
  out += text.substr(from);
  return out;
}

}  // namespace lumara
