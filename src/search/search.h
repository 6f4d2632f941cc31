// The one entry point of the search: trims the query, leaves blank and overlong queries
// unsearched, and sends the rest to the Arabic search or to the translation search of
// the current interface language.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <string_view>

#include "core/db.h"
#include "search/search_result.h"

namespace lumara {

// A query is never refused: blank or longer than 120 characters gives no hits with
// `all_words` true. Only database errors fail.
Result<SearchResult> search_text(Connection& db, std::string_view query);

}  // namespace lumara
