// Moving tajweed spans from the data set's copy of the Uthmani text onto the stored
// text. The two texts differ by a compiled-in table of edits per ayah: each edit says
// that at a position of the data set's text `old_count` characters stand for
// `new_count` characters of the stored text.
//
// Threads: pure functions and immutable tables, callable from any thread;
// compiled_tajweed_edits() parses once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "text/page_map.h"

namespace lumara {

// Spans beyond this many per ayah are ignored.
inline constexpr std::size_t kMaxAnnotationsPerAyah = 600;

struct TajweedEdit {
  std::uint32_t position = 0;  // in the data set's text, in characters
  std::uint32_t old_count = 0;
  std::uint32_t new_count = 0;
};

class TajweedEdits {
 public:
  // Parses {"surah:ayah": [[position, old, new], ...], ...} with positions in
  // increasing order. Fails with "the tajweed edits do not parse".
  static Result<TajweedEdits> parse(std::string_view json);

  // The edits of an ayah in increasing position; empty when it has none.
  std::span<const TajweedEdit> for_ayah(AyahRef ayah) const;
  std::size_t ayah_count() const { return edits_.size(); }

 private:
  std::map<AyahRef, std::vector<TajweedEdit>> edits_;
};

// The compiled-in edit table, parsed on first use; a broken table stays an error.
const Result<TajweedEdits>& compiled_tajweed_edits();

// One of the 18 rule names kept in the store.
bool is_kept_tajweed_rule(std::string_view rule);

// Maps a span start: a start inside an edited stretch, or at a pure insertion, moves
// past the stretch's new characters.
std::int64_t map_tajweed_start(std::span<const TajweedEdit> edits, std::uint32_t start);
// Maps a span end: an end inside an edited stretch, or at a pure insertion, stops
// where the stretch begins.
std::int64_t map_tajweed_end(std::span<const TajweedEdit> edits, std::uint32_t end);

struct TajweedSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const TajweedSpan&, const TajweedSpan&) = default;
};

// The stored span for a data-set span [start, end) of an ayah whose stored text has
// `length` characters, or nothing when it is dropped: empty or reversed before or
// after mapping, or ending past the text.
std::optional<TajweedSpan> map_tajweed_span(std::span<const TajweedEdit> edits, std::uint64_t start,
                                            std::uint64_t end, std::uint64_t length);

}  // namespace lumara
