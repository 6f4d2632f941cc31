// Lookups in the full-text index (`translations_fts`) and the stem index
// (`translations_stem_fts`) restricted to the rows of one translation.
//
// Threads: the caller holds the Db lock for the connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "search/ranking.h"

namespace lumara {

// The rows of one translation key: how many there are (the N of the word weights) and
// the smallest and largest of their row ids. The import writes a key's rows together,
// so the range is tight; a lookup still checks the key, so any range that covers the
// rows gives the same answer, only slower.
struct TranslationScope {
  std::string key;
  std::int64_t rows = 0;
  std::int64_t first_rowid = 0;
  std::int64_t last_rowid = -1;
};

Result<TranslationScope> translation_scope(Connection& db, std::string_view key);

// One query word of a translation search.
struct QueryWord {
  std::string word;                   // lower-cased, from tokenise
  std::vector<std::string> variants;  // the word, then each accepted correction
  std::string stem;                   // stem of the word for the language
  RowSet rows;                        // matching rows of the current key
};

enum class FtsTable { Text, Stems };

// Row ids of the key's rows that match `query`, an FTS5 query text, which is bound as
// a parameter. Callers build it with fts_query.h, never from raw user text.
Result<RowSet> match_rowids(Connection& db, FtsTable table, std::string_view query,
                            const TranslationScope& scope);

// Adds `more` (sorted, no repetitions) to `rows`, keeping it sorted without repetitions.
void merge_rows(RowSet& rows, const RowSet& more);

}  // namespace lumara
