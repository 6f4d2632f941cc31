// Arabic search: a substring search over the normalised Arabic text, so that a query
// typed with or without harakat and with any alef form finds the same ayat.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db.h"
#include "search/search_result.h"

namespace lumara {

inline constexpr int kMaxArabicHits = 100;

// The LIKE pattern for a query: "%" + normalised query + "%", with every "%" and "_"
// of the query removed so that it can only match literally. Nothing when the
// normalised query holds nothing but white space (harakat or tatweel alone, say): such
// a pattern would match every ayah.
std::optional<std::string> arabic_pattern(std::string_view query);

// At most 100 ayat whose normalised text contains the query, in canonical order, each
// with the unmarked text of translation `key` ("" where there is none). `all_words` is
// true and there are no corrections.
Result<SearchResult> search_arabic(Connection& db, std::string_view query, std::string_view key);

}  // namespace lumara
