// Parsing of the Tanzil text file: one ayah per line as `sura|aya|text`, with comment
// and blank lines skipped. Order and completeness are checked separately
// (check_order in text/page_map.h).
//
// Threads: pure function, callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace lumara {

// Longest ayah text accepted, in code points.
inline constexpr std::size_t kMaxAyahChars = 10000;

struct TanzilAyah {
  std::string text;
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
};

// Reads the file's records in file order. A leading byte-order mark is skipped, lines
// end at LF with one trailing CR removed, lines that are blank or start with "#" are
// skipped; the first two "|" split a line, so the text may hold "|" itself. Errors
// (line numbers count every line from 1): "Tanzil file: not UTF-8",
// "Tanzil line {}: expected sura|aya|text", "Tanzil line {}: bad text" (empty, over
// 10,000 characters or holding a control character), "Tanzil line {}: not a number"
// (surah or ayah not a plain decimal u16).
Result<std::vector<TanzilAyah>> parse_tanzil(std::string_view bytes);
Result<std::vector<TanzilAyah>> parse_tanzil(std::span<const std::uint8_t> bytes);

}  // namespace lumara
