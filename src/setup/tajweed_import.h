// Import of the tajweed colouring spans: reads the data set's annotations, moves each
// span onto the stored text with the compiled-in edit table, and replaces the
// `tajweed` table and the "tajweed-dunvel-hafs" source row in one transaction.
//
// Threads: called by the setup runner on a worker thread; holds the Db lock for the
// whole import so that the ayah lengths it maps against cannot change underneath it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/db.h"

namespace lumara {

inline constexpr std::string_view kTajweedVersion = "496f71cd";

// `bytes` is the whole bundle file and `sha256` its digest. Fails with "the text must
// be imported before the tajweed", "the tajweed file does not parse", "the tajweed
// edits do not parse" or "the tajweed file produced no span"; on any failure the
// `tajweed` table keeps its rows.
Result<void> import_tajweed(DbState& db, std::span<const std::uint8_t> bytes,
                            std::string_view sha256);

}  // namespace lumara
