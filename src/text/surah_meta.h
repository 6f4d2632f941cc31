// The compiled-in surah metadata: names, ayah counts, place of revelation and start
// page of the 114 surahs, from the shipped surahs document.
//
// Threads: the parsed table is immutable and may be read from any thread;
// compiled_surah_meta() parses once, on first use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace lumara {

struct SurahMeta {
  std::uint16_t n = 0;
  std::uint16_t ayat = 0;
  std::string ar;
  std::string translit;
  std::string en;
  std::string revelation;  // "meccan" or "medinan"
  std::string meaning_id;  // Indonesian meaning
  std::uint16_t start_page = 0;
};

// Parses {"surahs": [114 objects]}: each with n (1..114 in order), ayat, ar, translit,
// en, revelation, meaning_id and start_page. Other keys are ignored. Fails with
// "surahs.json: {}".
Result<std::vector<SurahMeta>> parse_surah_meta(std::string_view json);

// The compiled-in table, parsed on first use; a broken table stays an error.
const Result<std::vector<SurahMeta>>& compiled_surah_meta();

}  // namespace lumara
