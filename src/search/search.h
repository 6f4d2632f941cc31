// The one entry point of the search: trims the query, leaves a blank one unsearched,
// cuts a long one to its first 120 characters (and says so in `truncated`), and sends
// the rest to the Arabic search or to the translation search of the current interface
// language.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/db.h"
#include "search/search_result.h"

namespace lumara {

// A query is never refused: a blank one gives no hits with `all_words` true. The hits
// are the page of at most 100 from `offset` in the result's order. Only database errors
// fail.
Result<SearchResult> search_text(Connection& db, std::string_view query, std::size_t offset = 0);

}  // namespace lumara
