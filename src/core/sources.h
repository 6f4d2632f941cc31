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

// Reads `file` from the bundle folder: "bundle_missing" when unreadable,
// "bundle_mismatch" when an expected digest differs.
Result<BundleFile> read_bundle_file(const AppPaths& paths, const BundleSource& source);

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
