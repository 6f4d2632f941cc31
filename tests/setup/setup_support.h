// Shared by the runner and status tests: progress recording, environment overrides, a
// bundle folder of links to the shipped files, and one fully set-up database made once
// per test program and copied into each test that needs it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/states.h"
#include "core/tasks.h"
#include "setup/runner.h"
#include "support/fixtures.h"

namespace lumara::testing {

// The "setup://progress" payloads an Events hub sends, as compact JSON lines.
class ProgressLog {
 public:
  explicit ProgressLog(Events& events) {
    events.listen(kSetupProgress, [this](const std::string&, const nlohmann::ordered_json& p) {
      std::lock_guard lock(mutex_);
      lines_.push_back(p.dump());
    });
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // {"source":…,"phase":…,"step":…} for each (source, step).
  static std::vector<std::string> expected(
      std::initializer_list<std::pair<const char*, const char*>> steps) {
    std::vector<std::string> out;
    for (const auto& [source, step] : steps) {
      nlohmann::ordered_json p;
      p["source"] = source;
      p["phase"] = std::string(step) == "done" ? "done" : "import";
      p["step"] = step;
      out.push_back(p.dump());
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline std::vector<std::string> full_run_lines() {
  return ProgressLog::expected({{"tanzil-uthmani", "text"},
                                {"tajweed-dunvel-hafs", "tajweed"},
                                {"quranenc-indonesian-affairs", "translation"},
                                {"quranenc-indonesian-affairs", "stems"},
                                {"kfgqpc-v4", "mushaf"},
                                {"all", "done"}});
}

// A resource folder R whose data/bundle holds links to the shipped files, for tests that
// replace or remove one of them. Never writes into the shipped folder.
inline std::filesystem::path linked_resources(const std::filesystem::path& root) {
  const auto bundle = root / "data" / "bundle";
  std::filesystem::create_directories(bundle);
  for (const char* file : kBundleFiles) {
    std::filesystem::create_symlink(bundle_dir() / file, bundle / file);
  }
  return root;
}

// Runs `sql` and returns the first column of the single row as an integer.
inline std::int64_t scalar(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return sqlite3_column_int64(stmt->raw(), 0);
}

// Runs `sql` and returns the first column of the single row as text.
inline std::string text(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return *stmt->text(0);
}

inline void exec(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto done = (*conn)->exec(sql.c_str());
  if (!done) throw std::runtime_error(done.error().detail());
}

// The outcome of two run_setup commands issued together on an empty store: their
// progress, their answers, the number of fonts written, and a compact copy of the
// database with a copy of the fonts folder beside it.
struct SetUpOnce {
  std::vector<std::string> progress;
  std::vector<Json> answers;  // null, or the error object
  std::size_t fonts = 0;
  std::filesystem::path db_copy;
  std::filesystem::path fonts_dir;
};

namespace detail {

// Makes the set-up database in a scratch folder and copies what the tests need to `into`.
inline void make_set_up(const std::filesystem::path& into) {
  namespace fs = std::filesystem;
  ScratchDir scratch;
  // The command resolves AppPaths itself, from the environment.
  ScopedEnv xdg("XDG_DATA_HOME", (scratch.path() / "xdg").c_str());
  ScopedEnv resources("LUMARA_RESOURCES", data_dir().parent_path().c_str());
  const AppPaths paths = *resolve_app_paths();
  fs::create_directories(paths.db_path.parent_path());

  TaskPool pool(2);
  Events events;
  ProgressLog log(events);
  States states;
  states.db = std::make_shared<DbState>(*Connection::open(paths.db_path));
  states.guard = std::make_shared<AsyncMutex>(pool);
  states.events = &events;
  states.pool = &pool;

  std::mutex mutex;
  std::condition_variable answered;
  Json answers = Json::array();
  for (int i = 0; i < 2; ++i) {
    run_setup_command(states, [&](Result<Json> outcome) {
      std::lock_guard lock(mutex);
      answers.push_back(outcome ? Json(nullptr) : outcome.error().to_json());
      answered.notify_all();
    });
  }
  {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return answers.size() == 2; });
  }

  fs::create_directories(into);
  {
    auto conn = states.db->lock();
    auto stmt = (*conn)->prepare("VACUUM INTO ?1");
    if (!stmt || !stmt->bind_all((into / "set-up.db").string()) || !stmt->run()) {
      throw std::runtime_error("could not copy the set-up database");
    }
  }
  std::size_t fonts = 0;
  std::error_code ec;
  for (fs::directory_iterator it(paths.fonts_dir, ec), end; !ec && it != end; it.increment(ec)) {
    ++fonts;
  }
  if (fs::exists(paths.fonts_dir)) fs::copy(paths.fonts_dir, into / "fonts");
  Json record;
  record["progress"] = log.lines();
  record["answers"] = answers;
  record["fonts"] = fonts;
  std::ofstream(into / "record.json") << record.dump();
}

}  // namespace detail

// The set-up database and its fonts, made once per build (see cached_folder).
inline const SetUpOnce& set_up_once() {
  static const std::unique_ptr<SetUpOnce> made = [] {
    const std::filesystem::path entry = cached_folder("setup", detail::make_set_up);
    auto once = std::make_unique<SetUpOnce>();
    std::ifstream in(entry / "record.json");
    const Json record = Json::parse(in);
    once->progress = record["progress"].get<std::vector<std::string>>();
    for (const auto& answer : record["answers"]) once->answers.push_back(answer);
    once->fonts = record["fonts"].get<std::size_t>();
    once->db_copy = entry / "set-up.db";
    once->fonts_dir = entry / "fonts";
    return once;
  }();
  return *made;
}

// A store holding a copy of the set-up database, with the fonts in its fonts folder so
// that the mushaf counts as current. The fonts are hard links to the cached copies (the
// importer replaces files by renaming, never in place): a test that alters a font must
// remove the link and write a file of its own, as replace_file does.
struct SetUpStore {
  ScratchDir dir;
  AppPaths paths = app_paths_from(data_dir().parent_path(), dir.path() / "user");
  std::shared_ptr<DbState> db;

  SetUpStore() {
    const SetUpOnce& once = set_up_once();
    std::filesystem::create_directories(paths.fonts_dir);
    std::filesystem::copy_file(once.db_copy, paths.db_path);
    for (const auto& font : std::filesystem::directory_iterator(once.fonts_dir)) {
      const auto target = paths.fonts_dir / font.path().filename();
      std::error_code linked;
      std::filesystem::create_hard_link(font.path(), target, linked);
      if (linked) std::filesystem::copy_file(font.path(), target);
    }
    db = std::make_shared<DbState>(*Connection::open(paths.db_path));
  }
};

// Replaces `file` by a new file holding `bytes` (never writing through a hard link).
inline void replace_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace lumara::testing
