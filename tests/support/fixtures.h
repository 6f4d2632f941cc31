// Helpers shared by the C++ tests: a scratch folder, a real database file in it, and
// the shipped data folder.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/bridge.h"
#include "core/db.h"
#include "core/paths.h"

namespace lumara::testing {

inline std::filesystem::path data_dir() {
  return LUMARA_DATA_DIR;
}
inline std::filesystem::path bundle_dir() {
  return data_dir() / "bundle";
}
inline std::filesystem::path tables_dir() {
  return data_dir() / "tables";
}

// A result that a command writes as JSON text, parsed as the window reads it.
inline Result<Json> parsed(Result<RawJson> raw) {
  if (!raw) return fail(raw.error());
  return Json::parse(raw->text);
}

// Sets an environment variable for a scope (nullptr removes it).
// The shipped files, by name in the bundle folder.
inline const char* kBundleFiles[] = {"tanzil-uthmani.txt", "tanzil-simple-clean.txt",
                                     "tajweed-dunvel-hafs.json", "translations.zip",
                                     "mushaf-kfgqpc-v4.zip"};

// A folder that `make` fills once, for every later test process to reuse: importing the
// real data takes seconds and ctest runs each test in a process of its own. It is kept
// in the build tree as test-cache/<name>-<key>, the key naming the test program (its
// size and time) and the shipped files (theirs), so that a rebuilt program or new data
// makes it anew; older folders of the same name and program are removed. It is made
// under a file lock, which makes test programs run in parallel wait for the first.
inline std::filesystem::path cached_folder(
    const std::string& name, const std::function<void(const std::filesystem::path&)>& make) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::size_t stamp = fs::file_size(self);
  stamp =
      stamp * 31 + static_cast<std::size_t>(fs::last_write_time(self).time_since_epoch().count());
  for (const char* file : kBundleFiles) {
    stamp = stamp * 31 + static_cast<std::size_t>(
                             fs::last_write_time(bundle_dir() / file).time_since_epoch().count());
    stamp = stamp * 31 + fs::file_size(bundle_dir() / file);
  }
  const std::string mine = name + "-" + self.filename().string() + "-";
  const fs::path cache = fs::path(LUMARA_TEST_BIN_DIR) / "test-cache";
  fs::create_directories(cache);
  const fs::path entry = cache / (mine + std::to_string(stamp));

  const int lock_fd = ::open((cache / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX) != 0) throw std::runtime_error("test cache lock");
  if (!fs::exists(entry)) {
    for (const auto& old : fs::directory_iterator(cache)) {
      if (old.path().filename().string().starts_with(mine)) fs::remove_all(old.path());
    }
    const fs::path building = cache / ("building-" + entry.filename().string());
    fs::remove_all(building);
    fs::create_directories(building);
    make(building);
    fs::rename(building, entry);
  }
  ::close(lock_fd);  // releases the lock
  return entry;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("lumara-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A real database file with the full schema, and AppPaths that point into the scratch
// folder for the user's data and at the shipped bundle for the data files.
struct TempStore {
  ScratchDir dir;
  AppPaths paths = app_paths_from(data_dir().parent_path(), dir.path() / "user");
  std::shared_ptr<DbState> db;

  TempStore() {
    std::filesystem::create_directories(paths.db_path.parent_path());
    auto opened = Connection::open(paths.db_path);
    if (!opened) throw std::runtime_error(opened.error().detail());
    db = std::make_shared<DbState>(std::move(*opened));
  }
};

}  // namespace lumara::testing
