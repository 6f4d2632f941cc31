// Import of the Qur'an text: parses and checks the Tanzil file and its Simple Clean
// copy, then replaces the `surahs` and `ayat` tables (with the normalised search forms,
// page and juz of every ayah), fills the Arabic search index and records the
// "tanzil-uthmani" source, all in one transaction.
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

// Changes whenever the search forms are built differently, so that stores built by an
// older program get theirs again.
inline constexpr std::string_view kSearchFormsVersion = "1";

// One bundle file: its whole contents and their digest.
struct TextFile {
  std::span<const std::uint8_t> bytes;
  std::string_view sha256;
};

// `uthmani` is the text shown and `simple` the Simple Clean copy of it (the same ayat
// in the same order, or the import fails). The old tajweed spans and the tajweed source
// row are deleted with the old text, since spans are offsets into it. On any failure
// nothing is written.
Result<void> import_text(DbState& db, TextFile uthmani, TextFile simple);

// Whether the Arabic search forms were built from the Simple Clean file with this digest
// by this program's way of building them, and are all still there (a row of the index
// and a Simple Clean form for every ayah).
Result<bool> search_forms_current(Connection& db, std::string_view simple_sha256);

// Builds the Simple Clean column and the Arabic search index again from the stored
// ayat and the Simple Clean file, in one transaction, writing nothing else: how a store
// imported before the search forms existed gets them without a new text import.
Result<void> import_search_forms(DbState& db, TextFile simple);

}  // namespace lumara
