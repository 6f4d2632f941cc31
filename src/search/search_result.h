// What a search answers: the hits best first, whether every hit holds every query word,
// and the spelling corrections that were applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumara {

// A stretch of a hit's Arabic text to mark, in UTF-16 code units (the window's string
// offsets), always whole words.
struct ArabicMark {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ArabicMark&) const = default;
};

struct SearchHit {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  std::uint16_t page = 0;
  std::string arabic;                    // the stored text, never normalised or marked
  std::string translation;               // current translation; matches wrapped in <mark>…</mark>
  std::vector<ArabicMark> arabic_marks;  // the words of `arabic` an Arabic query matched

  bool operator==(const SearchHit&) const = default;
};

struct Correction {
  std::string from;  // the query word
  std::string to;    // the spelling that was searched instead

  bool operator==(const Correction&) const = default;
};

// Hits come a page at a time: at most this many from a given offset into the whole list.
inline constexpr std::size_t kHitsPerPage = 100;

struct SearchResult {
  std::vector<SearchHit> hits;  // one page of the matching ayat, from the asked offset
  bool all_words = true;
  std::vector<Correction> corrections;
  std::size_t total = 0;   // how many ayat match in all
  bool truncated = false;  // only the query's first 120 characters were searched
};

// {"hits": [{surah, ayah, page, arabic, translation, arabic_marks: [[start, end]…]}…],
//  "all_words": …, "corrections": [{from, to}…], "total": …, "truncated": …}, keys in
// that order.
nlohmann::ordered_json to_json(const SearchResult& result);

}  // namespace lumara
