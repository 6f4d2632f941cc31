/*
 * Finds spelling corrections for translation query words. The FTS5 vocabulary table is read into a
 * Vocabulary, which is kept process-wide under a version string built from the database file name
 * and two index records, and is searched for terms within an edit-distance tolerance. suggest
 * decodes the word, loads the vocabulary, then tries each candidate as an exact term in the
 * translation scope, merging the rows of those that match into the word. A 64-bit character mask
 * per term gives a cheap bound that skips most distance computations.
 */
#include "search/spelling.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "search/distance.h"
#include "search/fts_query.h"
#include "util/utf8.h"

namespace lumara {
namespace {

constexpr std::string_view kVocabulary = "SELECT term, doc FROM translations_vocab";

// FTS5 rewrites its averages record (row 1) and its structure record (row 10) whenever
// the index changes, so together they tell whether a vocabulary read earlier is still
// the index's.
constexpr std::string_view kIndexVersion =
    "SELECT id, block FROM translations_fts_data WHERE id IN (1, 10) ORDER BY id";

// Multiplies the code point, wrapping at 32 bits, and keeps the top 6 bits of the product, so each
// character sets one of 64 bits. Characters sharing a bit only lower the bound computed from these
// masks.
std::uint64_t letter_bit(char32_t c) {
  return std::uint64_t{1} << ((static_cast<std::uint32_t>(c) * 2654435761u) >> 26);
}

std::uint64_t letters_of(std::u32string_view word) {
  std::uint64_t bits = 0;
  for (const char32_t c : word) bits |= letter_bit(c);
  return bits;
}

// A sequence utf8::next cannot decode is kept as U+FFFD instead of being dropped, so it still
// counts as a character for lengths and distances.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = utf8::next(text, pos);
    out.push_back(c ? *c : U'\uFFFD');
  }
  return out;
}

// The index version as bytes, or nothing when it cannot be told (the vocabulary is then
// read every time).
std::optional<std::string> index_version(Connection& db) {
  // Databases without a file name (in memory, temporary) cannot be told apart.
  const char* file = sqlite3_db_filename(db.raw(), "main");
  if (file == nullptr || *file == '\0') return std::nullopt;
  // The file name comes first, with a NUL after it, so two databases whose records happen to be
  // equal still give different versions.
  std::string version = file;
  version += '\0';
  auto stmt = db.prepare(kIndexVersion);
  if (!stmt) return std::nullopt;
  auto walked = stmt->each([&]() -> Result<void> {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt->raw(), 1));
    const int size = sqlite3_column_bytes(stmt->raw(), 1);
    // Each record adds its id and byte size before its bytes, so the bytes of the two records
    // cannot be regrouped into the same string.
    version +=
        std::to_string(sqlite3_column_int64(stmt->raw(), 0)) + ':' + std::to_string(size) + ':';
    if (bytes != nullptr) version.append(bytes, static_cast<std::size_t>(size));
    return {};
  });
  // A failed read gives no version, and load_vocabulary then reads the vocabulary uncached instead
  // of failing.
  if (!walked) return std::nullopt;
  return version;
}

Result<std::shared_ptr<const Vocabulary>> read_vocabulary(Connection& db) {
  auto stmt = db.prepare(kVocabulary);
  if (!stmt) return fail(stmt.error());
  auto vocabulary = std::make_shared<Vocabulary>();
  auto walked = stmt->each([&]() -> Result<void> {
    auto term = stmt->text(0);
    auto doc = stmt->integer(1);
    // Any unreadable term or count fails the whole read, so a partial vocabulary is neither
    // returned nor cached.
    if (auto e = first_error(term, doc)) return fail(*e);
    vocabulary->add(*term, *doc);
    return {};
  });
  if (!walked) return fail(walked.error());
  return std::shared_ptr<const Vocabulary>(std::move(vocabulary));
}

struct VocabularyCache {
  std::mutex mutex;
  std::string version;
  std::shared_ptr<const Vocabulary> vocabulary;
};

VocabularyCache& vocabulary_cache() {
  // A function-local static, built on first use; the language runs its initialisation once even
  // with concurrent first calls, and every connection shares it.
  static VocabularyCache cache;
  return cache;
}

}  // namespace

void Vocabulary::add(std::string_view term, std::int64_t doc) {
  const std::u32string chars = decode(term);
  // Terms are stored as offsets into two concatenated buffers. For example, adding "café" after 10
  // bytes of text gives text_offset 10, text_size 5 (bytes) and length 4 (characters); length is
  // what selects the by_length_ bucket.
  Term entry{static_cast<std::uint32_t>(text_.size()),
             static_cast<std::uint32_t>(term.size()),
             static_cast<std::uint32_t>(chars_.size()),
             static_cast<std::uint32_t>(chars.size()),
             doc,
             letters_of(chars)};
  text_ += term;
  chars_ += chars;
  // Grows the table so the term's character count is a valid index; lengths no term has stay empty
  // lists.
  if (by_length_.size() <= entry.length) by_length_.resize(entry.length + 1);
  by_length_[entry.length].push_back(static_cast<std::uint32_t>(terms_.size()));
  terms_.push_back(entry);
}

std::size_t spelling_tolerance(std::size_t length) {
  if (length < kShortestCorrectedWord) return 0;
  return length <= 6 ? 1 : 2;
}

std::vector<Vocabulary::Candidate> Vocabulary::candidates(std::u32string_view word,
                                                          std::size_t limit) const {
  const std::size_t tolerance = spelling_tolerance(word.size());
  if (tolerance == 0) return {};
  const std::uint64_t letters = letters_of(word);

  struct Found {
    std::uint32_t index;
    std::size_t distance;
  };
  std::vector<Found> found;
  // The tolerance is nonzero only from 4 characters on and is at most 2, so this cannot underflow.
  // A 7-character word with tolerance 2 scans lengths 5 to 9, clipped to the longest length
  // present.
  const std::size_t shortest = word.size() - tolerance;
  const std::size_t longest = std::min(word.size() + tolerance + 1, by_length_.size());
  for (std::size_t length = shortest; length < longest; ++length) {
    for (const std::uint32_t index : by_length_[length]) {
      const Term& term = terms_[index];
      // Every character class found on one side only needs an edit of its own: a cheap
      // lower bound that rules out most terms before the distance is computed.
      const auto only_word = static_cast<std::size_t>(std::popcount(letters & ~term.letters));
      const auto only_term = static_cast<std::size_t>(std::popcount(term.letters & ~letters));
      if (std::max(only_word, only_term) > tolerance) continue;
      const std::u32string_view chars(chars_.data() + term.chars_offset, term.length);
      // Only a result no greater than the tolerance is kept below.
      const std::size_t distance = damerau_levenshtein_within(word, chars, tolerance);
      if (distance <= tolerance) found.push_back({index, distance});
    }
  }
  // Terms of different lengths were visited length by length; the index restores the
  // table's order for the last key.
  std::sort(found.begin(), found.end(), [this](const Found& a, const Found& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    // Among equal distances, the term found in more documents comes first.
    if (terms_[a.index].doc != terms_[b.index].doc)
      return terms_[a.index].doc > terms_[b.index].doc;
    return a.index < b.index;
  });
  std::vector<Candidate> out;
  for (std::size_t i = 0; i < found.size() && i < limit; ++i) {
    const Term& term = terms_[found[i].index];
    // Copies the term's bytes out of the shared buffer, so each candidate owns its text.
    out.push_back({text_.substr(term.text_offset, term.text_size), found[i].distance, term.doc});
  }
  return out;
}

Result<std::shared_ptr<const Vocabulary>> load_vocabulary(Connection& db) {
  // Without a version (an unnamed database or unreadable records), each call reads the vocabulary
  // afresh and leaves the cache untouched.
  const auto version = index_version(db);
  if (!version) return read_vocabulary(db);
  VocabularyCache& cache = vocabulary_cache();
  // The lock is held through the read, so concurrent callers that find the cache stale wait for
  // one read instead of each walking the index.
  std::lock_guard lock(cache.mutex);
  if (cache.vocabulary && cache.version == *version) return cache.vocabulary;
  auto vocabulary = read_vocabulary(db);
  // A failed read leaves the previous cache in place.
  if (!vocabulary) return vocabulary;
  // Only one vocabulary is kept, so a changed index or a connection to another file replaces it.
  cache.version = *version;
  cache.vocabulary = *vocabulary;
  return vocabulary;
}

Result<std::optional<Correction>> suggest(Connection& db, QueryWord& word,
                                          const TranslationScope& scope) {
  const std::u32string chars = decode(word.word);
  // Short words return no correction before the vocabulary is loaded, so they never cost an index
  // walk.
  if (spelling_tolerance(chars.size()) == 0) return std::optional<Correction>{};
  auto vocabulary = load_vocabulary(db);
  if (!vocabulary) return fail(vocabulary.error());

  std::optional<Correction> correction;
  // Uses the default limit, so at most kMaxSpellingCandidates terms are looked up.
  for (const auto& candidate : (*vocabulary)->candidates(chars)) {
    auto rows = match_rowids(db, FtsTable::Text, fts_string(candidate.term), scope);
    if (!rows) return fail(rows.error());
    // The vocabulary holds every language's terms; a candidate that matches no row of this scope
    // is skipped.
    if (rows->empty()) continue;
    // Every candidate that matches adds its rows and its variant, but only the first, best-ranked
    // one becomes the reported correction.
    merge_rows(word.rows, *rows);
    word.variants.push_back(candidate.term);
    if (!correction) correction = Correction{word.word, candidate.term};
  }
  return correction;
}

}  // namespace lumara
