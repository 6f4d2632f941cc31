#include "search/ranking.h"

#include <algorithm>
#include <limits>

namespace lumara {
namespace {

struct Candidate {
  std::int64_t rowid;
  std::size_t count = 0;
  double score = 0.0;
};

}  // namespace

RankedRows rank_rows(std::span<const RowSet> rows, std::span<const double> weights,
                     const std::unordered_map<std::int64_t, std::size_t>& bm25_positions,
                     const std::unordered_set<std::int64_t>& phrase, std::size_t limit) {
  std::unordered_map<std::int64_t, std::size_t> slot_of;
  std::vector<Candidate> entries;
  for (std::size_t word = 0; word < rows.size(); ++word) {
    for (const std::int64_t rowid : rows[word]) {
      auto [at, added] = slot_of.try_emplace(rowid, entries.size());
      if (added) entries.push_back({rowid});
      Candidate& entry = entries[at->second];
      entry.count += 1;
      entry.score += weights[word];
    }
  }

  RankedRows ranked;
  const std::size_t words = rows.size();
  ranked.all_words = std::any_of(entries.begin(), entries.end(),
                                 [words](const Candidate& c) { return c.count == words; });
  if (ranked.all_words) {
    std::erase_if(entries, [words](const Candidate& c) { return c.count != words; });
  }

  constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();
  auto position = [&](std::int64_t rowid) {
    const auto found = bm25_positions.find(rowid);
    return found == bm25_positions.end() ? kNoPosition : found->second;
  };
  struct Keyed {
    bool in_phrase;
    double score;
    std::size_t position;
    std::int64_t rowid;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (const auto& entry : entries) {
    keyed.push_back({phrase.contains(entry.rowid), entry.score, position(entry.rowid), entry.rowid});
  }
  auto better = [](const Keyed& a, const Keyed& b) {
    if (a.in_phrase != b.in_phrase) return a.in_phrase;
    if (a.score != b.score) return a.score > b.score;
    if (a.position != b.position) return a.position < b.position;
    return a.rowid < b.rowid;
  };
  const std::size_t kept = std::min(limit, keyed.size());
  std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(kept), keyed.end(),
                    better);
  ranked.rowids.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) ranked.rowids.push_back(keyed[i].rowid);
  return ranked;
}

}  // namespace lumara
