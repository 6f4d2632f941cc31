#include "search/translation_index.h"

#include <algorithm>
#include <iterator>

namespace lumara {
namespace {

constexpr std::string_view kScope =
    "SELECT count(*), min(rowid), max(rowid) FROM translations WHERE key = ?1";

// The row id range lets FTS5 skip other languages' rows inside the index itself, before
// the key (stored in the content table) is looked up row by row.
constexpr std::string_view kMatchText =
    "SELECT rowid FROM translations_fts WHERE translations_fts MATCH ?1 AND key = ?2 "
    "AND rowid BETWEEN ?3 AND ?4";
constexpr std::string_view kMatchStems =
    "SELECT rowid FROM translations_stem_fts WHERE translations_stem_fts MATCH ?1 AND key = ?2 "
    "AND rowid BETWEEN ?3 AND ?4";

}  // namespace

Result<TranslationScope> translation_scope(Connection& db, std::string_view key) {
  auto stmt = db.prepare(kScope);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(key); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  TranslationScope scope{std::string(key)};
  if (!*row) return scope;
  auto count = stmt->integer(0);
  if (!count) return fail(count.error());
  scope.rows = *count;
  if (scope.rows > 0) {
    auto first = stmt->integer(1);
    auto last = stmt->integer(2);
    if (auto e = first_error(first, last)) return fail(*e);
    scope.first_rowid = *first;
    scope.last_rowid = *last;
  }
  return scope;
}

Result<RowSet> match_rowids(Connection& db, FtsTable table, std::string_view query,
                            const TranslationScope& scope) {
  RowSet rows;
  if (scope.rows == 0) return rows;
  auto stmt = db.prepare(table == FtsTable::Text ? kMatchText : kMatchStems);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(query, scope.key, scope.first_rowid, scope.last_rowid); !bound) {
    return fail(bound.error());
  }
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto rowid = stmt->integer(0);
    if (!rowid) return fail(rowid.error());
    rows.push_back(*rowid);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void merge_rows(RowSet& rows, const RowSet& more) {
  if (more.empty()) return;
  RowSet merged;
  merged.reserve(rows.size() + more.size());
  std::set_union(rows.begin(), rows.end(), more.begin(), more.end(), std::back_inserter(merged));
  rows = std::move(merged);
}

}  // namespace lumara
