// Import of the Qur'an text: parses and checks the Tanzil file, then replaces the
// `surahs` and `ayat` tables (with the normalised search form, page and juz of every
// ayah) and records the "tanzil-uthmani" source, all in one transaction.
//
// Threads: called by the setup runner on a worker thread; takes the Db lock once, for
// the transaction only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/db.h"

namespace lumara {

inline constexpr std::string_view kTextVersion = "1.1";

// `bytes` is the whole bundle file and `sha256` its digest. The old tajweed spans and
// the tajweed source row are deleted with the old text, since spans are offsets into
// it. On any failure nothing is written.
Result<void> import_text(DbState& db, std::span<const std::uint8_t> bytes, std::string_view sha256);

}  // namespace lumara
