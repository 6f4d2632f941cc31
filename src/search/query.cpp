/*
 * trim_query keeps the span from the first to the last non-white-space scalar. analyse_query trims
 * the query, cuts it to kMaxQueryCharacters scalars, trims again, and sends it to the Arabic
 * search if any Arabic letter appears.
 */
#include "search/query.h"

#include "text/arabic.h"
#include "util/utf8.h"

namespace lumara {

std::string trim_query(std::string_view query) {
  // First character that is not white space, and the end of the last one.
  std::size_t begin = query.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < query.size();) {
    const std::size_t here = pos;
    const auto c = utf8::next(query, pos);
    // A malformed byte is not white space, so it is kept.
    if (c && utf8::is_white_space(*c)) continue;
    if (begin == query.size()) begin = here;
    end = pos;
  }
  // For an all-white-space query `begin` stays at size and `end` at 0.
  if (begin >= end) return {};
  return std::string(query.substr(begin, end - begin));
}

AnalysedQuery analyse_query(std::string_view query) {
  std::string trimmed = trim_query(query);
  if (trimmed.empty()) return {};
  bool truncated = false;
  if (utf8::length(trimmed) > kMaxQueryCharacters) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kMaxQueryCharacters; ++n) utf8::next(trimmed, pos);
    // The cut can leave white space at the end, so the result is trimmed again.
    trimmed = trim_query(std::string_view(trimmed).substr(0, pos));
    truncated = true;
  }
  bool arabic = false;
  for (std::size_t pos = 0; pos < trimmed.size() && !arabic;) {
    const auto c = utf8::next(trimmed, pos);
    arabic = c && is_arabic_letter(*c);
  }
  return {arabic ? QueryKind::Arabic : QueryKind::Translation, std::move(trimmed), truncated};
}

}  // namespace lumara
