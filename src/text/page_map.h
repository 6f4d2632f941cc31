// Ayah positions: canonical order, global ayah numbers, and the page and juz of every
// ayah in the 604-page KFGQPC V4 mushaf. The table is compiled into the program from
// the shipped page-map document; the window holds an identical copy.
//
// Threads: a parsed PageMap is immutable and may be read from any thread;
// compiled_page_map() parses once, on first use, under the static-initialisation lock.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace lumara {

inline constexpr int kSurahCount = 114;
inline constexpr int kAyahCount = 6236;
inline constexpr int kPageCount = 604;
inline constexpr int kJuzCount = 30;

// An ayah reference; ordering is canonical order (surah by surah, ayah by ayah).
struct AyahRef {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  friend auto operator<=>(const AyahRef&, const AyahRef&) = default;
};

class PageMap {
 public:
  // Parses the document {"pages": 604 pairs, "juz": 30 pairs, "ayat": 114 counts}
  // and checks it: counts summing to 6,236, starts that are real ayat in strictly
  // canonical order, page 1 and juz 1 starting at 1:1. Fails with "page map: {}".
  static Result<PageMap> parse(std::string_view json);

  // Number of ayat of a surah; 0 outside 1..114.
  std::uint16_t ayat_count(std::uint16_t surah) const;
  std::span<const std::uint16_t> ayat_counts() const { return counts_; }

  bool contains(std::uint16_t surah, std::uint16_t ayah) const;
  // 1-based position 1..6,236 in canonical order.
  std::optional<std::uint16_t> global_number(std::uint16_t surah, std::uint16_t ayah) const;
  // The ayah at a global number 1..6,236.
  std::optional<AyahRef> ayah_at(std::uint16_t global) const;

  std::optional<std::uint16_t> page_of(std::uint16_t surah, std::uint16_t ayah) const;
  std::optional<std::uint16_t> juz_of(std::uint16_t surah, std::uint16_t ayah) const;

  // First ayah of each page (604) and of each juz (30), page 1 and juz 1 first.
  std::span<const AyahRef> page_starts() const { return page_starts_; }
  std::span<const AyahRef> juz_starts() const { return juz_starts_; }

 private:
  PageMap() = default;
  void assign_pages();

  std::vector<std::uint16_t> counts_;        // per surah
  std::vector<std::uint16_t> first_global_;  // global number of ayah 1 of each surah
  std::vector<AyahRef> page_starts_;
  std::vector<AyahRef> juz_starts_;
  std::vector<std::uint16_t> page_;  // per global number - 1
  std::vector<std::uint16_t> juz_;
};

// The compiled-in page map, parsed on first use; a broken table stays an error.
const Result<PageMap>& compiled_page_map();

// Checks a list of ayat in file order against the page map's counts: exactly 6,236
// entries ("expected 6236 ayat, got {}"), each the next ayah in canonical order
// ("ayah {}:{} is out of order (expected {}:{})", found first).
Result<void> check_order(const PageMap& map, std::span<const AyahRef> found);

}  // namespace lumara
