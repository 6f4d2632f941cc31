// The translation of an interface language: reading its snapshot from translations.zip,
// importing it into `translations` with the full-text index, and building the stem index
// the translation search uses.
//
// Threads: everything here runs on a worker task that holds SetupLock (the setup runner,
// set_locale, the command-line modes), except translation_stale, which the status
// command calls with the Db lock already held. import_translation takes the Db lock
// itself, once per check and once per transaction, so reading commands run in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/paths.h"
#include "core/sources.h"
#include "core/translation_sources.h"

namespace lumara {

// Caps on the untrusted archive: the eight snapshots with room to grow, and one snapshot
// (about 2.5 MB today) at most 16 MiB once inflated.
inline constexpr std::size_t kTranslationArchiveMaxEntries = 64;
inline constexpr std::uint64_t kSnapshotMaxBytes = 16'777'216;

// Version of the stem index format, recorded in meta as "stem_index:<key>" = "2:<sha256>".
inline constexpr std::string_view kStemIndexFormat = "2";

struct SnapshotAyah {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  std::string text;
  std::string footnotes;  // "" when the snapshot has null
};

struct Snapshot {
  std::string key;
  std::string version;
  std::string sha256;  // checked against the ayat when read
  std::vector<SnapshotAyah> ayat;
  std::string info;  // the "info" value as compact JSON text
};

// The translation of a language code; the Indonesian one for a code that is not one of
// the eight.
const TranslationSource& translation_or_default(std::string_view locale);

// Parses the bytes of a snapshot entry and checks them: the JSON shape, "key" equal to
// `key` ("snapshot of another translation") and "sha256" equal to the SHA-256 of the
// "ayat" array written as compact JSON ("snapshot digest does not match its ayat").
// Messages are bare; read_snapshot adds the archive and the key.
Result<Snapshot> parse_snapshot(std::span<const std::uint8_t> bytes, std::string_view key);

// Reads "<key>.json" from translations.zip in the bundle folder: "bundle_missing" when
// the archive cannot be read, otherwise every failure as "translations.zip: <key>: <why>".
Result<Snapshot> read_snapshot(const AppPaths& paths, const TranslationSource& source);

// True when meta records a stem index of the current format for this key and digest.
Result<bool> stem_index_current(Connection& db, std::string_view key, std::string_view sha256);

// Brings the rows, the full-text index and the stem index of one translation up to date
// with its snapshot; does nothing (and reports no step) when both are current. Rows or
// stems whose counts differ from those the import recorded count as not current, and a
// full-text index that no longer matches the rows is rebuilt with the rows. Steps
// reported through `progress` under the translation's source id: "translation" before
// the rows are replaced, "stems" after the stem index is committed.
Result<void> import_snapshot(DbState& db, const TranslationSource& source, const Snapshot& snapshot,
                             const Progress& progress);

// read_snapshot, then import_snapshot, for the translation of `locale`.
Result<void> import_translation(DbState& db, const AppPaths& paths, std::string_view locale,
                                const Progress& progress);

// For status: true when a digest is stored for the language's translation, its snapshot
// can be read, and either the digests differ, the stem index is not current, or the rows,
// the stems or the full-text index are no longer as the import left them. False
// when nothing is stored or the snapshot cannot be read. The snapshot's digest is read
// once per archive file (same size, times, device and inode) and kept in `meta`, so later
// calls, in this run or the next, do not read the archive again.
Result<bool> translation_stale(Connection& db, const AppPaths& paths, std::string_view locale);

// For the setup runner: true when the language's translation is stored from the archive's
// snapshot (by its kept digest), its stem index is current, and its rows, stems and the
// full-text index are as the import left them; then the archive need not be read. The
// caller holds the Db lock.
Result<bool> translation_current(Connection& db, const AppPaths& paths, std::string_view locale);

}  // namespace lumara
