/*
 * Routes one query: a query that analyses as empty gets a default result, otherwise the current
 * locale picks a translation source (falling back to the first listed) and the Arabic or the
 * translation search runs, its result then carrying the truncation flag.
 */
#include "search/search.h"

#include "core/locale.h"
#include "core/translation_sources.h"
#include "search/arabic_search.h"
#include "search/query.h"
#include "search/translation_search.h"

namespace lumara {

Result<SearchResult> search_text(Connection& db, std::string_view query, std::size_t offset) {
  const AnalysedQuery analysed = analyse_query(query);
  // A default SearchResult has no hits, total 0 and all_words true.
  if (analysed.kind == QueryKind::Empty) return SearchResult{};

  auto locale = current_locale(db);
  if (!locale) return fail(locale.error());
  const TranslationSource* source = translation_for_locale(*locale);
  if (source == nullptr) source = &translation_sources().front();  // the Indonesian row

  auto result = analysed.kind == QueryKind::Arabic
                    ? search_arabic(db, analysed.text, source->key, offset)
                    : search_translation(db, analysed.text, *source, offset);
  // Only a successful result gets the flag; an error passes through unchanged.
  if (result) result->truncated = analysed.truncated;
  return result;
}

}  // namespace lumara
