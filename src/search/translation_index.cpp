/*
 * Builds the row-id scope of one translation key and runs FTS5 queries inside it.
 * translation_scope reads the key's row ids once into a bitmap over their range, match_rowids
 * bounds the index search by that range and filters it by the bitmap, and merge_rows unions sorted
 * row sets.
 */
#include "search/translation_index.h"

#include <algorithm>
#include <iterator>

namespace lumara {
namespace {

constexpr std::string_view kScope = "SELECT rowid FROM translations WHERE key = ?1";

// The row id range lets FTS5 skip other translations' rows inside the index itself.
constexpr std::string_view kMatchText =
    "SELECT rowid FROM translations_fts WHERE translations_fts MATCH ?1 "
    "AND rowid BETWEEN ?2 AND ?3";
constexpr std::string_view kMatchStems =
    "SELECT rowid FROM translations_stem_fts WHERE translations_stem_fts MATCH ?1 "
    "AND rowid BETWEEN ?2 AND ?3";

}  // namespace

Result<TranslationScope> translation_scope(Connection& db, std::string_view key) {
  auto stmt = db.prepare(kScope);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(key); !bound) return fail(bound.error());
  auto collected = stmt->integers();
  if (!collected) return fail(collected.error());
  const RowSet& rowids = *collected;
  TranslationScope scope{std::string(key)};
  // A key with no rows keeps rows 0 and the empty range 0 to -1, so contains is false for every id
  // and match_rowids returns early.
  if (rowids.empty()) return scope;
  const auto [first, last] = std::minmax_element(rowids.begin(), rowids.end());
  scope.rows = static_cast<std::int64_t>(rowids.size());
  scope.first_rowid = *first;
  scope.last_rowid = *last;
  // The bitmap spans the whole id range: ids 5, 7 and 9 give first 5, last 9 and five entries,
  // with entries 0, 2 and 4 set.
  scope.member.assign(static_cast<std::size_t>(*last - *first + 1), false);
  for (const std::int64_t rowid : rowids)
    scope.member[static_cast<std::size_t>(rowid - *first)] = true;
  return scope;
}

Result<RowSet> match_rowids(Connection& db, FtsTable table, std::string_view query,
                            const TranslationScope& scope) {
  if (scope.rows == 0) return RowSet{};
  auto stmt = db.prepare(table == FtsTable::Text ? kMatchText : kMatchStems);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(query, scope.first_rowid, scope.last_rowid); !bound) {
    return fail(bound.error());
  }
  auto collected = stmt->integers();
  if (!collected) return fail(collected.error());
  RowSet rows = std::move(*collected);
  // BETWEEN only narrows the range; rows of other keys that fall inside it are dropped here.
  std::erase_if(rows, [&scope](std::int64_t rowid) { return !scope.contains(rowid); });
  // The query has no ORDER BY, so sorting and removing repeats makes the result a RowSet.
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
