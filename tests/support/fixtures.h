// Helpers shared by the C++ tests: a scratch folder, a real database file in it, and
// the shipped data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
