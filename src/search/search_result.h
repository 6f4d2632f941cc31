// What a search answers: the hits best first, whether every hit holds every query word,
// and the spelling corrections that were applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumara {

struct SearchHit {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  std::uint16_t page = 0;
  std::string arabic;       // the stored text, never normalised or marked
  std::string translation;  // current translation; matches wrapped in <mark>…</mark>

  bool operator==(const SearchHit&) const = default;
};

struct Correction {
  std::string from;  // the query word
  std::string to;    // the spelling that was searched instead

  bool operator==(const Correction&) const = default;
};

struct SearchResult {
  std::vector<SearchHit> hits;
  bool all_words = true;
  std::vector<Correction> corrections;
};

// {"hits": [{surah, ayah, page, arabic, translation}…], "all_words": …,
//  "corrections": [{from, to}…]}, keys in that order.
nlohmann::ordered_json to_json(const SearchResult& result);

}  // namespace lumara
