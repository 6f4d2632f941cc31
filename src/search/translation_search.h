// Translation search: finds ayat whose translation in the current language holds the
// words of a (non-Arabic) query, through word prefixes in the full-text index, stems in
// the stem index and the exact phrase, with spelling corrections for words that match
// nothing. Simplified Chinese, written without spaces between words, is searched by
// substring instead.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/translation_sources.h"
#include "search/search_result.h"
#include "search/translation_index.h"
#include "text/stem.h"

namespace lumara {

// Words after the first this many distinct ones are ignored.
inline constexpr std::size_t kMaxQueryWords = 12;

// The first 12 distinct words of `tokenise(query)` in query order, each with its stem
// and itself as its only variant; rows are still empty.
std::vector<QueryWord> query_words(std::string_view query, StemmerKind kind);

// `query` is the trimmed query; `source` the current translation. Hits come best first,
// the page of at most 100 from `offset` in that order, with the matching words of each
// translation marked; `total` counts them all.
Result<SearchResult> search_translation(Connection& db, std::string_view query,
                                        const TranslationSource& source, std::size_t offset = 0);

}  // namespace lumara
