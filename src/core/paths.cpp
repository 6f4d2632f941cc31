/*
 * Finds the resource folder, the per-user data folder and the file layout inside them, from the
 * environment and the program's own path. resolve_app_paths chains resource_dir, data_dir and
 * app_paths_from, and stops at the first error. migrate_identifier renames an older data folder
 * and only logs a failure.
 */
#include "core/paths.h"

#include <cstdlib>
#include <ostream>
#include <system_error>

namespace lumara {
namespace fs = std::filesystem;

// A failed read_symlink gives an empty path, which resource_dir_for turns into an error unless an
// override is set.
fs::path executable_path() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

// Order of choice: a non-empty override, used without checking that it exists; then the installed
// layout; then the folder beside the program. Example: /usr/lib/lumara/win and /usr/bin/lumara
// both lead to /usr/share/lumara.
Result<fs::path> resource_dir_for(const char* override_dir, const fs::path& executable) {
  if (override_dir != nullptr && *override_dir != '\0') return fs::path(override_dir);
  if (executable.empty()) {
    return fail(CoreError::io("resource folder unknown: set LUMARA_RESOURCES"));
  }
  // lexically_normal only tidies the path text; it does not resolve links. Whether the folder
  // exists is tested below.
  const fs::path beside =
      (executable.parent_path().parent_path() / "share" / "lumara").lexically_normal();
  std::error_code ec;
  // The window program lives in <prefix>/lib/lumara, one folder further down.
  if (executable.parent_path().filename() == "lumara" &&
      executable.parent_path().parent_path().filename() == "lib") {
    const fs::path installed =
        (executable.parent_path().parent_path().parent_path() / "share" / "lumara")
            .lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
  }
  if (!fs::is_directory(beside, ec)) {
    return fail(
        CoreError::io("resource folder " + beside.string() +
                      " not found (installed with the program; LUMARA_RESOURCES overrides it)"));
  }
  return beside;
}

Result<fs::path> resource_dir() {
  return resource_dir_for(std::getenv("LUMARA_RESOURCES"), executable_path());
}

Result<fs::path> data_dir(const char* bundle_id) {
  // The XDG variable counts only when it is absolute; an empty or relative value falls back to
  // HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / bundle_id;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return fail(CoreError::io("home folder unknown"));
  return fs::path(home) / ".local" / "share" / bundle_id;
}

AppPaths app_paths_from(const fs::path& resources, const fs::path& data) {
  const fs::path shipped = resources / "data";
  std::error_code ignored;
  fs::path bundle = shipped;
  // The bundle subfolder is used only when the text file is missing from data itself but present
  // in data/bundle. Otherwise data is used even if neither place holds the file.
  if (!fs::exists(shipped / "tanzil-uthmani.txt", ignored) &&
      fs::exists(shipped / "bundle" / "tanzil-uthmani.txt", ignored)) {
    bundle = shipped / "bundle";
  }
  return AppPaths{
      .db_path = data / "quran.db",
      .fonts_dir = data / "mushaf" / "fonts",
      .bundle_dir = bundle,
      .audio_dir = data / "audio",
  };
}

Result<AppPaths> resolve_app_paths() {
  auto resources = resource_dir();
  if (!resources) return fail(resources.error());
  auto data = data_dir();
  if (!data) return fail(data.error());
  return app_paths_from(*resources, *data);
}

void migrate_identifier(std::ostream& log) {
  auto fresh = data_dir(kBundleId);
  auto old = data_dir(kPreviousBundleId);
  if (!fresh || !old) return;
  std::error_code ec;
  // Nothing is done when the old folder is absent or when anything already exists under the new
  // name, so existing data is never overwritten.
  if (!fs::is_directory(*old, ec) || fs::exists(*fresh, ec)) return;
  fs::rename(*old, *fresh, ec);
  if (ec) {
    log << "data folder " << old->string() << " not renamed to " << fresh->string() << ": "
        << ec.message() << '\n';
  }
}

}  // namespace lumara
