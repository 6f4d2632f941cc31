// The store the search tests read: the shipped Qur'an text and all eight translations,
// filled by the real imports. Importing takes many seconds and ctest runs every test in
// a process of its own, so the store is built once per build of the test program, in
// the build folder, under a file lock that makes parallel test processes wait for the
// first; each suite then opens a copy of its own.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/db.h"
#include "core/sources.h"
#include "core/translation_sources.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"
#include "support/fixtures.h"

namespace lumara::testing {

namespace search_store_detail {

namespace fs = std::filesystem;

inline void check(const Result<void>& done, std::string_view what) {
  if (!done) throw std::runtime_error(std::string(what) + ": " + done.error().detail());
}

// Changes whenever the test program is rebuilt, so a store built by older import code
// is never reused.
inline std::string program_stamp() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const auto written = fs::last_write_time(self).time_since_epoch().count();
  return self.string() + " " + std::to_string(fs::file_size(self)) + " " + std::to_string(written);
}

inline std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds an exclusive lock on a file for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
      throw std::runtime_error("cannot lock " + file.string());
  }
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

inline void build(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
  auto opened = Connection::open(file);
  if (!opened) throw std::runtime_error(opened.error().detail());
  DbState db(std::move(*opened));
  const AppPaths paths = app_paths_from(data_dir().parent_path(), file.parent_path() / "user");

  auto text = read_bundle_file(paths, bundle_source(kTextSource));
  if (!text) throw std::runtime_error(text.error().detail());
  auto simple = read_bundle_file(paths, simple_text_source());
  if (!simple) throw std::runtime_error(simple.error().detail());
  check(import_text(db, {text->bytes, text->sha256}, {simple->bytes, simple->sha256}),
        "text import");
  for (const auto& source : translation_sources()) {
    check(import_translation(db, paths, source.locale, {}), std::string(source.locale));
  }
  // One self-contained file to copy: no write-ahead log beside it.
  auto conn = db.lock();
  check((*conn)->exec("PRAGMA journal_mode = DELETE"), "journal mode");
}

// The path of the reference store, built first when missing or stale.
inline fs::path reference_store() {
  const fs::path dir = fs::path(LUMARA_TEST_BIN_DIR) / "search-store";
  fs::create_directories(dir);
  const fs::path store = dir / "quran.db";
  const fs::path stamp_file = dir / "stamp";
  const std::string stamp = program_stamp();
  if (!fs::exists(store) || read_all(stamp_file) != stamp) {
    const fs::path building = dir / "building.db";
    build(building);
    fs::rename(building, store);
    std::ofstream(stamp_file, std::ios::binary | std::ios::trunc) << stamp;
  }
  return store;
}

}  // namespace search_store_detail

// A private copy of the reference store.
class SearchStore {
 public:
  SearchStore() {
    namespace detail = search_store_detail;
    const auto dir = std::filesystem::path(LUMARA_TEST_BIN_DIR) / "search-store";
    std::filesystem::create_directories(dir);
    {
      detail::FileLock lock(dir / "lock");
      std::filesystem::copy_file(detail::reference_store(), dir_.path() / "quran.db");
    }
    auto opened = Connection::open(dir_.path() / "quran.db");
    if (!opened) throw std::runtime_error(opened.error().detail());
    db_ = std::make_shared<DbState>(std::move(*opened));
  }

  DbState& db() { return *db_; }
  const std::shared_ptr<DbState>& shared() { return db_; }

  void set_locale(std::string_view locale) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('locale', ?1)", locale);
  }

  template <class... Args>
  void exec(std::string_view sql, const Args&... args) {
    auto conn = db_->lock();
    auto stmt = (*conn)->prepare(sql);
    if (!stmt) throw std::runtime_error(stmt.error().detail());
    search_store_detail::check(stmt->bind_all(args...), sql);
    search_store_detail::check(stmt->run(), sql);
  }

 private:
  ScratchDir dir_;
  std::shared_ptr<DbState> db_;
};

}  // namespace lumara::testing
