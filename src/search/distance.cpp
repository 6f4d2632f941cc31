#include "search/distance.h"

#include <algorithm>
#include <vector>

namespace lumara {

// Lowrance and Wagner's algorithm. The matrix has an extra first row and column holding
// a value larger than any distance, so that a transposition whose earlier character
// does not exist is never chosen. Rows are checked as they are finished: a row's
// smallest value never exceeds the next row's smallest (each row is at most one edit
// more than any earlier one along every path, transpositions included), so once it is
// above the bound the distance is too.
std::size_t damerau_levenshtein_within(std::u32string_view a, std::u32string_view b,
                                       std::size_t bound) {
  const std::size_t rows = a.size() + 2;
  const std::size_t columns = b.size() + 2;
  const std::size_t infinity = a.size() + b.size() + 1;
  std::vector<std::size_t> d(rows * columns);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };

  // The last row (1-based, 0 for none) in which each character of `a` was seen. Words
  // are short, so a list searched from the front beats a hash map.
  std::vector<std::pair<char32_t, std::size_t>> last_row;
  last_row.reserve(a.size());
  auto last_row_of = [&](char32_t c) -> std::size_t {
    for (const auto& [seen, row] : last_row) {
      if (seen == c) return row;
    }
    return 0;
  };

  at(0, 0) = infinity;
  for (std::size_t i = 0; i <= a.size(); ++i) {
    at(i + 1, 0) = infinity;
    at(i + 1, 1) = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    at(0, j + 1) = infinity;
    at(1, j + 1) = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t last_match_column = 0;
    std::size_t row_min = at(i + 1, 1);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t k = last_row_of(b[j - 1]);
      const std::size_t l = last_match_column;
      std::size_t cost = 1;
      if (a[i - 1] == b[j - 1]) {
        cost = 0;
        last_match_column = j;
      }
      const std::size_t value = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                          at(k, l) + (i - k - 1) + 1 + (j - l - 1)});
      at(i + 1, j + 1) = value;
      row_min = std::min(row_min, value);
    }
    if (row_min > bound) return bound + 1;
    bool found = false;
    for (auto& [seen, row] : last_row) {
      if (seen == a[i - 1]) {
        row = i;
        found = true;
      }
    }
    if (!found) last_row.emplace_back(a[i - 1], i);
  }
  return at(a.size() + 1, b.size() + 1);
}

std::size_t damerau_levenshtein(std::u32string_view a, std::u32string_view b) {
  return damerau_levenshtein_within(a, b, a.size() + b.size());
}

}  // namespace lumara
