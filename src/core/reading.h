// Reading commands: the surah list, surah names in each language, runs of ayat with
// the current translation, stars and tajweed spans, and mushaf page layouts.
//
// Threads: run on the main loop; each takes the Db lock for its own statements.
#pragma once

#include <cstdint>
#include <string>

#include "core/bridge.h"
#include "core/db.h"

namespace lumara {

Result<Json> surahs(DbState& db);
Result<Json> surah_names(const std::string& locale);
// The rows as JSON text: the largest answer the window asks for, written directly.
Result<RawJson> ayat(DbState& db, std::uint16_t surah, std::uint16_t from, std::uint16_t to,
                     bool tajweed);
Result<Json> mushaf_page(DbState& db, std::uint16_t page);

// The translation key of the stored interface language ("id" when none is stored).
Result<std::string> current_translation_key(Connection& db);

}  // namespace lumara
