// The store the search tests read: the shipped Qur'an text and all eight translations,
// filled by the real imports, built once per build of the test program (cached_folder);
// each suite then opens a copy of its own.
#pragma once

#include <filesystem>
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

}  // namespace search_store_detail

// A private copy of the reference store.
class SearchStore {
 public:
  SearchStore() {
    const auto reference = cached_folder("search-store",
                                         [](const std::filesystem::path& into) {
                                           search_store_detail::build(into / "quran.db");
                                         }) /
                           "quran.db";
    std::filesystem::copy_file(reference, dir_.path() / "quran.db");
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
