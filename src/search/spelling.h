// Spelling suggestions: when a query word matches no row, close spellings from the
// vocabulary of the full-text index are tried, and the first that occurs in the
// current translation is reported as the word's correction.
//
// Threads: the caller holds the Db lock for the connection. The vocabulary is shared
// between connections behind its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "search/search_result.h"
#include "search/translation_index.h"

namespace lumara {

// Words of at most this many characters get no suggestion.
inline constexpr std::size_t kShortestCorrectedWord = 4;
// At most this many candidates are looked up in the index.
inline constexpr std::size_t kMaxSpellingCandidates = 3;

// The terms of `translations_vocab` (every language's) with their document counts, in
// the order the table lists them, grouped by length for the length window.
class Vocabulary {
 public:
  void add(std::string_view term, std::int64_t doc);

  struct Candidate {
    std::string term;
    std::size_t distance = 0;
    std::int64_t doc = 0;
  };
  // The terms within the word's tolerance (1 edit for 4 to 6 characters, 2 from 7 on;
  // none below 4) whose length differs from the word's by at most the tolerance, by
  // distance, then by doc count (larger first), then in table order; at most `limit`.
  std::vector<Candidate> candidates(std::u32string_view word,
                                    std::size_t limit = kMaxSpellingCandidates) const;

  std::size_t size() const { return terms_.size(); }

 private:
  struct Term {
    std::uint32_t text_offset;
    std::uint32_t text_size;
    std::uint32_t chars_offset;
    std::uint32_t length;
    std::int64_t doc;
    std::uint64_t letters;  // one bit per class of characters present
  };
  std::string text_;
  std::u32string chars_;
  std::vector<Term> terms_;
  std::vector<std::vector<std::uint32_t>> by_length_;  // indexes into terms_, ascending
};

// Edits allowed for a word of `length` characters: 0 (no suggestion), 1 or 2.
std::size_t spelling_tolerance(std::size_t length);

// The vocabulary of the connection's full-text index. Reading it means walking the
// whole index, so it is kept and read again only when the index has changed.
Result<std::shared_ptr<const Vocabulary>> load_vocabulary(Connection& db);

// For a word whose rows are empty: tries up to three candidates as exact terms in the
// scope's rows; each one that brings rows adds them to `word.rows` and itself to
// `word.variants`. Returns the correction to the first such candidate, if any.
Result<std::optional<Correction>> suggest(Connection& db, QueryWord& word,
                                          const TranslationScope& scope);

}  // namespace lumara
