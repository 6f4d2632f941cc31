/*
 * Merges per-word row sets into candidates. Each row counts the words that found it and sums those
 * words' weights. When some row has every word, only such rows are kept. order_candidates then
 * sorts by phrase membership, score, bm25 position and rowid, but only as far as the requested
 * page ends. rank_rows runs the two in that order.
 */
#include "search/ranking.h"

#include <algorithm>
#include <limits>

namespace lumara {

Candidates rank_candidates(std::span<const RowSet> rows, std::span<const double> weights) {
  std::size_t total = 0;
  for (const auto& set : rows) total += set.size();
  std::unordered_map<std::int64_t, std::size_t> slot_of;
  slot_of.reserve(total);
  Candidates candidates;
  for (std::size_t word = 0; word < rows.size(); ++word) {
    for (const std::int64_t rowid : rows[word]) {
      // slot_of maps each rowid to its slot, so a row keeps the place where it was first seen.
      auto [at, added] = slot_of.try_emplace(rowid, candidates.rows.size());
      if (added) candidates.rows.push_back({rowid});
      Candidates::Row& entry = candidates.rows[at->second];
      entry.count += 1;
      // weights is indexed by word, so it needs at least rows.size() entries.
      entry.score += weights[word];
    }
  }
  const std::size_t words = rows.size();
  // With three words, a row found by two is dropped once any row is found by all three. If none
  // is, every row stays and all_words is false; no words gives no rows.
  auto has_all = [words](const Candidates::Row& row) { return row.count == words; };
  candidates.all_words = std::any_of(candidates.rows.begin(), candidates.rows.end(), has_all);
  if (candidates.all_words) {
    std::erase_if(candidates.rows, [&](const Candidates::Row& row) { return !has_all(row); });
  }
  return candidates;
}

RankedRows order_candidates(Candidates candidates,
                            const std::unordered_map<std::int64_t, std::size_t>& bm25_positions,
                            const std::unordered_set<std::int64_t>& phrase, RowPage page) {
  // A row missing from bm25_positions sorts after rows with a position at equal score.
  constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();
  struct Keyed {
    bool in_phrase;
    double score;
    std::size_t position;
    std::int64_t rowid;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(candidates.rows.size());
  for (const auto& row : candidates.rows) {
    const auto found = bm25_positions.find(row.rowid);
    keyed.push_back({phrase.contains(row.rowid), row.score,
                     found == bm25_positions.end() ? kNoPosition : found->second, row.rowid});
  }
  auto better = [](const Keyed& a, const Keyed& b) {
    if (a.in_phrase != b.in_phrase) return a.in_phrase;
    if (a.score != b.score) return a.score > b.score;
    if (a.position != b.position) return a.position < b.position;
    return a.rowid < b.rowid;
  };
  const std::size_t first = std::min(page.offset, keyed.size());
  // With 250 rows, offset 200 and limit 100, the page is 200..250; an offset past the end gives an
  // empty page.
  const std::size_t end = first + std::min(page.limit, keyed.size() - first);
  // Only the first `end` places are sorted. rowid breaks every tie, so the page comes out the same
  // each time.
  std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(end), keyed.end(),
                    better);
  RankedRows ranked;
  ranked.all_words = candidates.all_words;
  ranked.total = keyed.size();
  ranked.rowids.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) ranked.rowids.push_back(keyed[i].rowid);
  return ranked;
}

RankedRows rank_rows(std::span<const RowSet> rows, std::span<const double> weights,
                     const std::unordered_map<std::int64_t, std::size_t>& bm25_positions,
                     const std::unordered_set<std::int64_t>& phrase, RowPage page) {
  return order_candidates(rank_candidates(rows, weights), bm25_positions, phrase, page);
}

}  // namespace lumara
