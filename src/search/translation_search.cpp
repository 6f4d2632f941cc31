#include "search/translation_search.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "search/fts_query.h"
#include "search/highlight.h"
#include "search/ranking.h"
#include "search/spelling.h"
#include "util/utf8.h"

namespace lumara {
namespace {

// The bm25 order is read for the candidate rows only: a row's bm25 value depends on the
// whole index and on the row itself, never on which other rows a query returns, so the
// candidates keep the order they have among all matching rows, while bm25 is not
// computed for thousands of rows that cannot be hits (common words match most rows).
// Ties (ayat with the same wording) go by row id, like the rest of the ranking.
constexpr std::string_view kBm25Order =
    "SELECT rowid FROM translations_fts WHERE translations_fts MATCH ?1 "
    "AND rowid BETWEEN ?2 AND ?3 AND lumara_in_rowset(rowid, ?4) "
    "ORDER BY bm25(translations_fts), rowid";

// lumara_in_rowset(rowid, set): whether a row id is in a RowSet bound as a pointer of
// this type. Only a pointer bound by this code can carry the type.
constexpr const char* kRowSetPointer = "lumara-rowset";

void in_rowset(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* set = static_cast<const RowSet*>(sqlite3_value_pointer(argv[1], kRowSetPointer));
  const std::int64_t rowid = sqlite3_value_int64(argv[0]);
  sqlite3_result_int(context,
                     set != nullptr && std::binary_search(set->begin(), set->end(), rowid) ? 1 : 0);
}

constexpr std::string_view kSubstringRows =
    "SELECT rowid FROM translations WHERE key = ?1 AND instr(text, ?2) > 0";

// The IN list is filled with the kept row ids, written in decimal by this code.
constexpr std::string_view kFetchHead =
    "SELECT t.rowid, a.surah, a.ayah, a.page, a.text, t.text FROM translations t "
    "JOIN ayat a ON a.surah = t.surah AND a.ayah = t.ayah WHERE t.rowid IN (";

// Reads the hits of the kept rows and emits them in ranked order, marking each
// translation with `mark`.
template <class Mark>
Result<std::vector<SearchHit>> fetch_hits(Connection& db, const std::vector<std::int64_t>& ranked,
                                          Mark mark) {
  std::vector<SearchHit> hits;
  if (ranked.empty()) return hits;
  std::string sql(kFetchHead);
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    if (i > 0) sql += ',';
    sql += std::to_string(ranked[i]);
  }
  sql += ')';
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(stmt.error());

  std::unordered_map<std::int64_t, SearchHit> by_rowid;
  auto walked = stmt->each([&]() -> Result<void> {
    auto rowid = stmt->integer(0);
    auto surah = stmt->integer(1);
    auto ayah = stmt->integer(2);
    auto page = stmt->integer(3);
    auto arabic = stmt->text(4);
    auto translation = stmt->text(5);
    if (auto e = first_error(rowid, surah, ayah, page, arabic, translation)) return fail(*e);
    by_rowid[*rowid] = {static_cast<std::uint16_t>(*surah), static_cast<std::uint16_t>(*ayah),
                        static_cast<std::uint16_t>(*page), std::move(*arabic),
                        std::move(*translation)};
    return {};
  });
  if (!walked) return fail(walked.error());
  hits.reserve(ranked.size());
  for (const std::int64_t rowid : ranked) {
    auto found = by_rowid.find(rowid);
    if (found == by_rowid.end()) continue;  // a translation row without its ayah
    SearchHit hit = std::move(found->second);
    hit.translation = mark(hit.translation);
    hits.push_back(std::move(hit));
  }
  return hits;
}

// Position of each candidate row in bm25 order for the query's words and their
// corrections.
Result<std::unordered_map<std::int64_t, std::size_t>> bm25_positions(
    Connection& db, const std::vector<QueryWord>& words, StemmerKind kind,
    const TranslationScope& scope, const RowSet& candidates) {
  std::string query;
  for (const auto& word : words) {
    for (const auto& variant : word.variants) {
      if (!query.empty()) query += " OR ";
      query += term_expression(variant, kind);
    }
  }
  // Registering again replaces the same function; it holds no state of its own.
  if (sqlite3_create_function_v2(db.raw(), "lumara_in_rowset", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                 nullptr, in_rowset, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(db.error());
  }
  auto stmt = db.prepare(kBm25Order);
  if (!stmt) return fail(stmt.error());
  sqlite3_stmt* raw = stmt->raw();
  if (sqlite3_bind_text64(raw, 1, query.data(), query.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
          SQLITE_OK ||
      sqlite3_bind_int64(raw, 2, scope.first_rowid) != SQLITE_OK ||
      sqlite3_bind_int64(raw, 3, scope.last_rowid) != SQLITE_OK ||
      sqlite3_bind_pointer(raw, 4, const_cast<RowSet*>(&candidates), kRowSetPointer, nullptr) !=
          SQLITE_OK) {
    return fail(db.error());
  }
  std::unordered_map<std::int64_t, std::size_t> positions;
  positions.reserve(candidates.size());
  auto walked = stmt->each([&]() -> Result<void> {
    auto rowid = stmt->integer(0);
    if (!rowid) return fail(rowid.error());
    positions.try_emplace(*rowid, positions.size());
    return {};
  });
  if (!walked) return fail(walked.error());
  return positions;
}

Result<SearchResult> word_search(Connection& db, std::vector<QueryWord> words, StemmerKind kind,
                                 const TranslationScope& scope, RowPage page) {
  SearchResult result;
  bool any_rows = false;
  for (auto& word : words) {
    auto rows = match_rowids(db, FtsTable::Text, term_expression(word.word, kind), scope);
    if (!rows) return fail(rows.error());
    word.rows = std::move(*rows);
    if (!word.stem.empty()) {
      auto stems = match_rowids(db, FtsTable::Stems, fts_string(word.stem), scope);
      if (!stems) return fail(stems.error());
      merge_rows(word.rows, *stems);
    }
    // With no rows for the key nothing a correction finds could count.
    if (word.rows.empty() && scope.rows > 0) {
      auto correction = suggest(db, word, scope);
      if (!correction) return fail(correction.error());
      if (*correction) result.corrections.push_back(std::move(**correction));
    }
    any_rows |= !word.rows.empty();
  }
  if (!any_rows) {
    result.all_words = false;  // no row holds every word
    return result;
  }

  std::vector<RowSet> rows;
  std::vector<double> weights;
  for (const auto& word : words) {
    const double matched = static_cast<double>(std::max<std::size_t>(word.rows.size(), 1));
    weights.push_back(std::log(static_cast<double>(scope.rows) / matched + 1.0));
    rows.push_back(word.rows);
  }
  Candidates candidates = rank_candidates(rows, weights);
  RowSet candidate_rows;
  candidate_rows.reserve(candidates.rows.size());
  for (const auto& row : candidates.rows) candidate_rows.push_back(row.rowid);
  std::sort(candidate_rows.begin(), candidate_rows.end());
  auto positions = bm25_positions(db, words, kind, scope, candidate_rows);
  if (!positions) return fail(positions.error());

  std::unordered_set<std::int64_t> phrase;
  if (words.size() >= 2) {
    std::vector<std::string> plain;
    for (const auto& word : words) plain.push_back(word.word);
    auto matched = match_rowids(db, FtsTable::Text, phrase_expression(plain), scope);
    if (!matched) return fail(matched.error());
    phrase.insert(matched->begin(), matched->end());
  }

  const RankedRows ranked = order_candidates(std::move(candidates), *positions, phrase, page);
  result.all_words = ranked.all_words;
  result.total = ranked.total;

  std::vector<MarkTerm> terms;
  for (const auto& word : words) terms.push_back({word.variants, word.stem});
  WordMarker marker(terms, kind);
  auto hits = fetch_hits(db, ranked.rowids,
                         [&marker](const std::string& text) { return marker.mark(text); });
  if (!hits) return fail(hits.error());
  result.hits = std::move(*hits);
  return result;
}

Result<SearchResult> substring_search(Connection& db, const std::vector<QueryWord>& words,
                                      const TranslationScope& scope, RowPage page) {
  auto stmt = db.prepare(kSubstringRows);
  if (!stmt) return fail(stmt.error());
  std::vector<RowSet> rows;
  std::vector<double> weights;
  std::vector<std::string> plain;
  for (const auto& word : words) {
    if (auto bound = stmt->bind_all(scope.key, word.word); !bound) return fail(bound.error());
    auto collected = stmt->integers();
    if (!collected) return fail(collected.error());
    RowSet matched = std::move(*collected);
    std::sort(matched.begin(), matched.end());
    matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
    rows.push_back(std::move(matched));
    weights.push_back(static_cast<double>(utf8::length(word.word)));
    plain.push_back(word.word);
  }

  SearchResult result;
  const RankedRows ranked = rank_rows(rows, weights, {}, {}, page);
  result.all_words = ranked.all_words;
  result.total = ranked.total;
  auto hits = fetch_hits(db, ranked.rowids,
                         [&](const std::string& text) { return mark_substrings(text, plain); });
  if (!hits) return fail(hits.error());
  result.hits = std::move(*hits);
  return result;
}

}  // namespace

std::vector<QueryWord> query_words(std::string_view query, StemmerKind kind) {
  std::vector<QueryWord> words;
  std::unordered_set<std::string> seen;
  for (auto& token : tokenise(query)) {
    if (words.size() == kMaxQueryWords) break;
    if (!seen.insert(token).second) continue;
    QueryWord word;
    word.stem = stem(kind, token);
    word.variants.push_back(token);
    word.word = std::move(token);
    words.push_back(std::move(word));
  }
  return words;
}

Result<SearchResult> search_translation(Connection& db, std::string_view query,
                                        const TranslationSource& source, std::size_t offset) {
  const StemmerKind kind = stemmer_kind(source.locale);
  std::vector<QueryWord> words = query_words(query, kind);
  if (words.empty()) return SearchResult{};

  auto scope = translation_scope(db, source.key);
  if (!scope) return fail(scope.error());
  const RowPage page{offset, kHitsPerPage};
  if (kind == StemmerKind::Chinese) return substring_search(db, words, *scope, page);
  return word_search(db, std::move(words), kind, *scope, page);
}

}  // namespace lumara
