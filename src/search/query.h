// Query analysis: what is left of the user's query once trimmed, whether it is searched
// at all, and whether it goes to the Arabic search or to the translation search.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumara {

// Of a longer query (in Unicode scalar values, after trimming) only the first this many
// are searched.
inline constexpr std::size_t kMaxQueryCharacters = 120;

enum class QueryKind {
  Empty,        // blank: the empty result, no error
  Arabic,       // substring search over the normalised Arabic text
  Translation,  // word search over the current translation
};

struct AnalysedQuery {
  QueryKind kind = QueryKind::Empty;
  std::string text;        // the trimmed query, cut to 120 characters; empty for Empty
  bool truncated = false;  // the query was longer and was cut
};

// The query without Unicode white space at either end. Malformed bytes are kept.
std::string trim_query(std::string_view query);

// Which search a query goes to: the Arabic search when it holds an Arabic letter
// (is_arabic_letter), the translation search otherwise.

AnalysedQuery analyse_query(std::string_view query);

}  // namespace lumara
