#include "search/arabic_search.h"

#include <algorithm>
#include <vector>

#include "search/arabic_marks.h"
#include "search/fts_query.h"
#include "text/search_forms.h"
#include "util/utf8.h"

namespace lumara {
namespace {

// The trigram index answers a quoted string with the rows holding it as a substring
// in any of the three forms; strings shorter than a trigram are looked for row by row.
constexpr std::string_view kIndexedRows =
    "SELECT rowid FROM ayat_search WHERE ayat_search MATCH ?1 ORDER BY rowid";
constexpr std::string_view kScannedRows =
    "SELECT rowid FROM ayat_search WHERE instr(uthmani, ?1) > 0 OR instr(alef, ?1) > 0 "
    "OR instr(simple, ?1) > 0 ORDER BY rowid";
constexpr std::size_t kTrigram = 3;

constexpr std::string_view kHit =
    "SELECT a.page, a.text, a.simple_norm, coalesce(t.text, '') FROM ayat a "
    "LEFT JOIN translations t ON t.key = ?3 AND t.surah = a.surah AND t.ayah = a.ayah "
    "WHERE a.surah = ?1 AND a.ayah = ?2";

constexpr std::string_view kArticle = "\u0627\u0644";  // ال
// A word is searched without its article only when at least two letters are left.
constexpr std::size_t kMinWordWithArticle = 4;

Result<std::vector<std::int64_t>> matching_rows(Connection& db, std::string_view form) {
  const bool indexed = utf8::length(form) >= kTrigram;
  auto stmt = db.prepare(indexed ? kIndexedRows : kScannedRows);
  if (!stmt) return fail(stmt.error());
  const auto bound = indexed ? stmt->bind_all(fts_string(form)) : stmt->bind_all(form);
  if (!bound) return fail(bound.error());
  return stmt->integers();
}

// The form with the article taken off each long enough word that has it, and the
// words so changed.
std::string without_article(std::string_view form, std::vector<Correction>& changed) {
  std::string out;
  std::size_t begin = 0;
  while (begin <= form.size()) {
    std::size_t end = form.find(' ', begin);
    if (end == std::string_view::npos) end = form.size();
    std::string_view word = form.substr(begin, end - begin);
    if (!out.empty()) out += ' ';
    if (word.starts_with(kArticle) && utf8::length(word) >= kMinWordWithArticle) {
      changed.push_back({std::string(word), std::string(word.substr(kArticle.size()))});
      word.remove_prefix(kArticle.size());
    }
    out += word;
    begin = end + 1;
  }
  return out;
}

}  // namespace

Result<SearchResult> search_arabic(Connection& db, std::string_view query, std::string_view key,
                                   std::size_t offset) {
  SearchResult result;
  std::string form = query_search_form(query);
  if (form.empty()) return result;

  auto rows = matching_rows(db, form);
  if (!rows) return fail(rows.error());
  if (rows->empty()) {
    std::vector<Correction> changed;
    std::string bare = without_article(form, changed);
    if (!changed.empty()) {
      auto bare_rows = matching_rows(db, bare);
      if (!bare_rows) return fail(bare_rows.error());
      if (!bare_rows->empty()) {
        rows = std::move(bare_rows);
        form = std::move(bare);
        result.corrections = std::move(changed);
      }
    }
  }

  result.total = rows->size();
  const std::size_t first = std::min(offset, rows->size());
  const std::size_t end = first + std::min(kHitsPerPage, rows->size() - first);
  auto stmt = db.prepare(kHit);
  if (!stmt) return fail(stmt.error());
  for (std::size_t i = first; i < end; ++i) {
    const auto surah = static_cast<std::uint16_t>((*rows)[i] / 1000);
    const auto ayah = static_cast<std::uint16_t>((*rows)[i] % 1000);
    if (auto bound = stmt->bind_all(surah, ayah, key); !bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) continue;  // an index row without its ayah
    auto page = stmt->integer(0);
    auto arabic = stmt->text(1);
    auto simple = stmt->text_view(2);
    auto translation = stmt->text(3);
    if (auto e = first_error(page, arabic, simple, translation)) return fail(*e);
    SearchHit hit{
        surah, ayah, static_cast<std::uint16_t>(*page), std::move(*arabic), std::move(*translation),
        {}};
    hit.arabic_marks = arabic_marks(surah, ayah, hit.arabic, *simple, form);
    result.hits.push_back(std::move(hit));
  }
  return result;
}

}  // namespace lumara
