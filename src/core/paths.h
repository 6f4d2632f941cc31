// Where the program's files live. Resolved anew at every use (never cached), so the
// test for the shipped text is repeated each time and tests can move folders freely.
#pragma once

#include <filesystem>
#include <string>

#include "core/error.h"

namespace lumara {

inline constexpr const char* kBundleId = "app.lumara.reader";
inline constexpr const char* kPreviousBundleId = "app.lumara.quran";

struct AppPaths {
  std::filesystem::path db_path;     // D/quran.db
  std::filesystem::path fonts_dir;   // D/mushaf/fonts
  std::filesystem::path bundle_dir;  // the folder holding tanzil-uthmani.txt and friends
  std::filesystem::path audio_dir;   // D/audio
};

// The resource folder R: $LUMARA_RESOURCES, else share/lumara beside the folder of
// the running program (<prefix>/bin/lumara reads <prefix>/share/lumara). An installed
// copy works under any prefix, and no path of the build machine is compiled in; the
// build tree lays out the same folder beside its program (a link to the shipped data).
Result<std::filesystem::path> resource_dir();
// The rule of resource_dir on explicit inputs: `override_dir` is the variable's value
// (null or empty when unset), `executable` the program's own path.
Result<std::filesystem::path> resource_dir_for(const char* override_dir,
                                               const std::filesystem::path& executable);
// The running program's own file (/proc/self/exe), or an empty path when unknown.
std::filesystem::path executable_path();
// The per-user folder D: $XDG_DATA_HOME/<bundle id>, else ~/.local/share/<bundle id>.
Result<std::filesystem::path> data_dir(const char* bundle_id = kBundleId);

AppPaths app_paths_from(const std::filesystem::path& resources, const std::filesystem::path& data);
Result<AppPaths> resolve_app_paths();

// Moves the previous bundle identifier's folder to the current one when only the old
// one exists. Never fails start-up: a failed move is one line on `log`.
void migrate_identifier(std::ostream& log);

}  // namespace lumara
