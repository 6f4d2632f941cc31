// The compiled-in table of shipped data sources and the `sources` rows that record
// what was imported.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/events.h"
#include "core/paths.h"

namespace lumara {

struct BundleSource {
  std::string_view id;
  std::string_view file;  // name inside the bundle folder
  std::string_view licence;
  std::string_view attribution_url;
  std::string_view source_url;
  std::optional<std::string_view> sha256;  // expected digest, absent for translations
};

// The 11 rows: text, tajweed, the eight translations in picker order, mushaf.
std::span<const BundleSource> bundle_sources();
const BundleSource& bundle_source(std::string_view id);  // id must be in the table

// The Simple Clean copy of the text, which the Arabic search reads beside it. It is
// imported with the text and credited with it (same publisher and licence), so it is no
// row of the table above.
const BundleSource& simple_text_source();

inline constexpr std::string_view kTextSource = "tanzil-uthmani";
inline constexpr std::string_view kTajweedSource = "tajweed-dunvel-hafs";
inline constexpr std::string_view kMushafSource = "kfgqpc-v4";

struct BundleFile {
  std::vector<std::uint8_t> bytes;
  std::string sha256;
};

// No bundle file is read past this many bytes (the largest is about 50 MB): a device or
// a pipe in a file's place must not be read without end. Beyond it: "bundle_missing"
// with the system's text for a file too large.
inline constexpr std::uint64_t kBundleFileLimit = 256ull << 20;

// Reads `file` from the bundle folder: "bundle_missing" when unreadable,
// "bundle_mismatch" when an expected digest differs.
Result<BundleFile> read_bundle_file(const AppPaths& paths, const BundleSource& source);

// The SHA-256 of a bundle file, checked as read_bundle_file checks it, without holding
// the file in memory. The digest is kept in `meta` with the file's identity (size,
// modification and change times, device and inode): while the identity stays the same
// the file is not read again; otherwise it is hashed piece by piece and kept anew. A file
// that is not a regular file is hashed every time and never kept. Takes the Db lock only
// to read and to keep the value.
Result<std::string> bundle_digest(DbState& db, const AppPaths& paths, const BundleSource& source);

// "<size>:<modified>:<changed>:<device>:<inode>" of a regular file, nothing for anything
// else or a file that cannot be looked at.
std::optional<std::string> file_identity(const std::filesystem::path& path);

Result<std::optional<std::string>> stored_digest(Connection& db, std::string_view id);
Result<bool> source_exists(Connection& db, std::string_view id);
// INSERT OR REPLACE of the source's row, stamped with the current UTC time. Import
// steps call it inside their own transaction.
Result<void> write_source(Connection& db, const BundleSource& source, std::string_view sha256,
                          std::string_view version);

// Called for each import step that runs: (source id, step name).
using Progress = std::function<void(std::string_view source, std::string_view step)>;

// Sends "setup://progress" {source, phase, step}; phase is "done" for the step "done"
// and "import" otherwise.
void emit_progress(const Events& events, std::string_view source, std::string_view step);

}  // namespace lumara
