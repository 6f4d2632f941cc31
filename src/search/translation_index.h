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

// The rows of one translation key: their number (the N of the word weights) and which
// row ids they have. Lookups keep only these row ids, which is what "key = ?" means for
// both indexes: the full-text index reads its `key` column from the `translations` row
// of the same row id, and the import writes each stem index row under the row id and
// key of its translation row and deletes both together. Testing membership here spares
// a look-up of every matching row in a content table, which costs far more than the
// index search itself for common words.
struct TranslationScope {
  std::string key;
  std::int64_t rows = 0;
  std::int64_t first_rowid = 0;
  std::int64_t last_rowid = -1;
  std::vector<bool> member;  // member[r - first_rowid]: row id r has the key

  bool contains(std::int64_t rowid) const {
    return rowid >= first_rowid && rowid <= last_rowid &&
           member[static_cast<std::size_t>(rowid - first_rowid)];
  }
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

// Row ids of the scope's rows that match `query`, an FTS5 query text, which is bound as
// a parameter. Callers build it with fts_query.h, never from raw user text.
Result<RowSet> match_rowids(Connection& db, FtsTable table, std::string_view query,
                            const TranslationScope& scope);

// Adds `more` (sorted, no repetitions) to `rows`, keeping it sorted without repetitions.
void merge_rows(RowSet& rows, const RowSet& more);

}  // namespace lumara
