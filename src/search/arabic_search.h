// Arabic search: a substring search over three spellings of every ayah (the Uthmani
// text with its superscript alef dropped or read as alef, and the Simple Clean text as
// readers type it), so that a query typed with or without harakat, with any alef form,
// in everyday or in Uthmani spelling finds the same ayat. The basmalah that opens ayah 1
// of most surahs is not searched as part of that ayah.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/db.h"
#include "search/search_result.h"

namespace lumara {

// The ayat whose search forms contain the query (query_search_form), in canonical
// order: the page of at most 100 from `offset`, each with the unmarked text of
// translation `key` ("" where there is none) and its matched Arabic words marked;
// `total` counts them all. When nothing matches and some query words begin with the
// article "ال", they are searched without it (السلام عليكم finds سلام عليكم), and each
// such word is reported as a correction. `all_words` is true.
Result<SearchResult> search_arabic(Connection& db, std::string_view query, std::string_view key,
                                   std::size_t offset = 0);

}  // namespace lumara
