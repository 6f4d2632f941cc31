// Importing the mushaf archive: the page layout into `mushaf_pages` and the 606 fonts
// (604 pages, the basmala, the surah header) into the fonts folder served to the window.
//
// Threads: the setup runner calls unpack_mushaf on a blocking worker thread (it touches
// neither the database nor the disk), then store_mushaf and mushaf_layout_current from
// its own task. store_mushaf takes the Db lock itself; mushaf_layout_current expects the
// caller to hold it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/error.h"
#include "core/paths.h"
#include "mushaf/layout.h"

namespace lumara {

// Every entry of the archive sits under this folder.
inline constexpr std::string_view kMushafPrefix = "KFGQPC_V4_layout/";

// Caps on what one archive may make us hold in memory. The shipped archive has 608
// entries and inflates to about 53 MB; the per-entry caps are several times its largest
// entries (1.4 MB of layout, fonts under 120 KB). The total bounds the whole unpack,
// which the per-entry caps alone would let reach 614 MiB.
inline constexpr std::size_t kMushafMaxEntries = 1'000;
inline constexpr std::uint64_t kMushafNamesLimit = 65'536;
inline constexpr std::uint64_t kMushafPagesLimit = 8'388'608;
inline constexpr std::uint64_t kMushafFontLimit = 1'048'576;
inline constexpr std::uint64_t kMushafTotalLimit = 128ull << 20;

struct MushafFont {
  std::string stem;  // "p1" … "p604", "bismillah", "header"; the file is <stem>.woff2
  std::vector<std::uint8_t> bytes;
};

struct MushafArchive {
  std::vector<mushaf::MushafPage> pages;  // 604, page 1 first
  std::vector<MushafFont> fonts;          // 606: the pages in order, bismillah, header
};

// Opens the archive from memory and checks everything it will write: the header glyphs,
// the 604 pages and the 606 fonts (each must start with "wOF2"). Messages:
// "mushaf archive: {}" (not a ZIP archive), "mushaf archive: too many files",
// "mushaf archive: no {path}", "{path}: larger than allowed",
// "mushaf archive: more content than allowed" (the total cap), "{path}: not a WOFF2 font",
// and those of parse_surah_names and parse_pages. Paths are those under kMushafPrefix.
Result<MushafArchive> unpack_mushaf(std::span<const std::uint8_t> archive);

// Writes the fonts into paths.fonts_dir, each through a sibling "<name>.part" renamed
// over the final name, and removes whatever else the folder held. Then, in one
// transaction under one Db lock: reads the stored ayat to number the words, replaces
// every `mushaf_pages` row, and records the "kfgqpc-v4" source with `sha256` and its
// first 12 characters as the version. Any failure leaves the rows and the source row
// as they were; fonts written before it stay, and since the stored digest was not
// updated the runner imports again next time.
Result<void> store_mushaf(DbState& db, const AppPaths& paths, const MushafArchive& unpacked,
                          std::string_view sha256);

// True when page 3's stored lines carry word-to-ayah keys. A missing row or a failed
// statement counts as not current (false): the step then simply runs again, and any
// real database fault shows there. Never returns an error.
Result<bool> mushaf_layout_current(Connection& db);

}  // namespace lumara
