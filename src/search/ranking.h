// Ranking of translation rows: rows holding every query word (when any does), the
// exact phrase first, then rows whose matched words are rarer, then SQLite's bm25
// order, then the row id.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumara {

using RowSet = std::vector<std::int64_t>;  // sorted, no repetitions

// The rows that take part in the ordering, each with the number of words that match it
// and its score (the sum of those words' weights).
struct Candidates {
  struct Row {
    std::int64_t rowid;
    std::size_t count = 0;
    double score = 0.0;
  };
  std::vector<Row> rows;
  bool all_words = false;  // some row matched every word; then only such rows are here
};

// Which ranked rows to keep: `limit` of them from position `offset`.
struct RowPage {
  std::size_t offset = 0;
  std::size_t limit = 100;
};

struct RankedRows {
  std::vector<std::int64_t> rowids;  // the page's rows, best first
  std::size_t total = 0;             // candidates in all
  bool all_words = false;            // some row matched every word
};

// `rows[i]` and `weights[i]` belong to query word i. When some row matches every word
// only such rows are candidates, otherwise every row is.
Candidates rank_candidates(std::span<const RowSet> rows, std::span<const double> weights);

// Orders the candidates: in `phrase` first; higher score; smaller position in
// `bm25_positions` (rows without one after those with one); smaller row id. Keeps the
// rows of `page`.
RankedRows order_candidates(Candidates candidates,
                            const std::unordered_map<std::int64_t, std::size_t>& bm25_positions,
                            const std::unordered_set<std::int64_t>& phrase, RowPage page = {});

// rank_candidates followed by order_candidates.
RankedRows rank_rows(std::span<const RowSet> rows, std::span<const double> weights,
                     const std::unordered_map<std::int64_t, std::size_t>& bm25_positions,
                     const std::unordered_set<std::int64_t>& phrase, RowPage page = {});

}  // namespace lumara
