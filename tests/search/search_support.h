// Helpers of the search tests that read the shared store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/search.h"
#include "search_store.h"

namespace lumara {

inline void PrintTo(const Correction& c, std::ostream* os) {
  *os << c.from << " -> " << c.to;
}
inline void PrintTo(const SearchHit& h, std::ostream* os) {
  *os << h.surah << ":" << h.ayah << " " << h.translation;
}

}  // namespace lumara

namespace lumara::testing {

// One copy of the reference store per test process for the tests that only read it
// (they set the locale they need).
inline SearchStore& shared_search_store() {
  static SearchStore store;
  return store;
}

inline SearchResult search_in(SearchStore& store, std::string_view locale, std::string_view query,
                              std::size_t offset = 0) {
  store.set_locale(locale);
  auto conn = store.db().lock();
  auto result = search_text(**conn, query, offset);
  if (!result) throw std::runtime_error(result.error().detail());
  return std::move(*result);
}

using Place = std::pair<int, int>;

inline std::vector<Place> places_of(const SearchResult& result) {
  std::vector<Place> out;
  for (const auto& hit : result.hits) out.emplace_back(hit.surah, hit.ayah);
  return out;
}

// Every matching ayah, page after page.
inline std::vector<Place> all_places(SearchStore& store, std::string_view locale,
                                     std::string_view query) {
  std::vector<Place> out;
  for (std::size_t offset = 0;; offset += kHitsPerPage) {
    const SearchResult page = search_in(store, locale, query, offset);
    const auto places = places_of(page);
    out.insert(out.end(), places.begin(), places.end());
    if (out.size() >= page.total || places.empty()) return out;
  }
}

inline const SearchHit* find_hit(const SearchResult& result, Place place) {
  for (const auto& hit : result.hits) {
    if (hit.surah == place.first && hit.ayah == place.second) return &hit;
  }
  return nullptr;
}

}  // namespace lumara::testing
