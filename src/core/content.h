// What each import step left in the store, recorded beside it in `meta` in the step's own
// transaction, so that setup can tell on every run, cheaply, whether that content is still
// all there: row counts per step, and for the mushaf the fonts' names, sizes and digests.
//
// A record is "<digest> <counts>", the digest being the one the step imported; a record of
// another digest, or none at all, never counts as intact.
//
// Threads: every function here expects the caller to hold the Db lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace lumara {

// The parts whose rows are counted. Translation and Stems are per translation key.
enum class ContentPart : std::uint8_t { Text, Tajweed, Translation, Stems, Mushaf };

// Counts the part's rows now and records them with `digest`.
Result<void> record_content(Connection& db, ContentPart part, std::string_view key,
                            std::string_view digest);
// True when the part's record names `digest` and its rows count as recorded.
Result<bool> content_intact(Connection& db, ContentPart part, std::string_view key,
                            std::string_view digest);
// The record is removed, so the part counts as damaged until it is imported again.
Result<void> forget_content(Connection& db, ContentPart part, std::string_view key);

// The translations' full-text index holds exactly one entry per stored translation row
// (its document count equals the row count). False after rows were removed behind it.
Result<bool> translation_index_consistent(Connection& db);

struct FontEntry {
  std::string name;  // file name inside the fonts folder
  std::uint64_t size = 0;
  std::string sha256;
};

// Records the fonts the mushaf import wrote.
Result<void> record_fonts(Connection& db, const std::vector<FontEntry>& fonts);

enum class FontCheck : std::uint8_t {
  Quick,     // every recorded font is present, of its size, and starts like a WOFF2 file
  Thorough,  // and its SHA-256 is the recorded one
};
// True when a record exists and every font in `folder` passes `check` against it.
Result<bool> fonts_intact(Connection& db, const std::filesystem::path& folder, FontCheck check);

enum class DbCheck : std::uint8_t {
  Quick,     // SQLite's quick check: every page readable and well formed
  Thorough,  // SQLite's integrity check: the indexes agree with their tables too
};
// The first fault SQLite's own check names, or nothing when the file passes. A file the
// check cannot even read (not a database, damaged beyond reading) is a fault too; any
// other failure of the check (the file busy, say) is not taken for damage.
std::optional<std::string> database_fault(Connection& db, DbCheck check);

// The text kept in the meta table under `key`; nothing when no row (or a null) holds it.
Result<std::optional<std::string>> meta_value(Connection& db, std::string_view key);
// Keeps `value` under `key`, replacing what was there.
Result<void> put_meta(Connection& db, std::string_view key, std::string_view value);

// The error a user sees for a database file that fails SQLite's check: where it is,
// what SQLite said, and what to do about it.
CoreError damaged_database_error(const std::filesystem::path& db_path, std::string_view fault);

}  // namespace lumara
