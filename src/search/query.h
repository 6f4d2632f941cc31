// Query analysis: what is left of the user's query once trimmed, whether it is searched
// at all, and whether it goes to the Arabic search or to the translation search.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumara {

// Longer queries (in Unicode scalar values, after trimming) are not searched.
inline constexpr std::size_t kMaxQueryCharacters = 120;

enum class QueryKind {
  Empty,        // blank or too long: the empty result, no error
  Arabic,       // substring search over the normalised Arabic text
  Translation,  // word search over the current translation
};

struct AnalysedQuery {
  QueryKind kind = QueryKind::Empty;
  std::string text;  // the trimmed query; empty for QueryKind::Empty
};

// The query without Unicode white space at either end. Malformed bytes are kept.
std::string trim_query(std::string_view query);

// Arabic letters that send a query to the Arabic search: U+0620..U+064A,
// U+066E..U+06D3 and U+06FA..U+06FF. The Arabic comma, harakat and digits are not
// among them.
bool is_arabic_letter(char32_t c);

AnalysedQuery analyse_query(std::string_view query);

}  // namespace lumara
