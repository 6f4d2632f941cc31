#include "setup/runner.h"

#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "core/content.h"
#include "core/data_lock.h"
#include "core/locale.h"
#include "core/sources.h"
#include "mushaf/mushaf_import.h"
#include "setup/tajweed_import.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"

namespace lumara {
namespace {

constexpr const char* kUnreadableArchive = "the mushaf archive could not be read";

// A store opened read-only can be used as it is, but no step can import into it.
Result<void> writable(const DbState& db, const AppPaths& paths) {
  if (!db.read_only()) return {};
  const std::string why = *db.read_only() == StoreProblem::DiskFull
                              ? "the disk that holds it is full"
                              : "the folder or the database in it cannot be written";
  return fail(CoreError::io("the data in " + paths.db_path.parent_path().string() +
                            " needs to be installed or repaired, but " + why));
}

// The stored digest of `id` equals `sha256` and the part's rows are as its import left them.
Result<bool> step_current(DbState& db, std::string_view id, ContentPart part,
                          std::string_view sha256) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stored = stored_digest(**conn, id);
  if (!stored) return fail(stored.error());
  if (!stored->has_value() || **stored != sha256) return false;
  return content_intact(**conn, part, {}, sha256);
}

// The text and its Simple Clean copy. A store whose text is current but whose Arabic
// search forms are missing, damaged or built otherwise gets only the forms again. The
// files' bytes are read only when the step runs; reading checks the digests again.
Result<void> text_step(DbState& db, const AppPaths& paths, const Events& events,
                       std::string_view sha256, std::string_view simple_sha256) {
  auto current = step_current(db, kTextSource, ContentPart::Text, sha256);
  if (!current) return fail(current.error());
  if (*current) {
    Result<bool> forms = false;
    {
      auto conn = db.lock();
      if (!conn) return fail(conn.error());
      forms = search_forms_current(**conn, simple_sha256);
    }
    if (!forms) return fail(forms.error());
    if (*forms) return {};
  }
  if (auto can = writable(db, paths); !can) return can;
  emit_progress(events, kTextSource, "text");
  auto simple = read_bundle_file(paths, simple_text_source());
  if (!simple) return fail(simple.error());
  if (*current) return import_search_forms(db, {simple->bytes, simple->sha256});
  auto file = read_bundle_file(paths, bundle_source(kTextSource));
  if (!file) return fail(file.error());
  return import_text(db, {file->bytes, file->sha256}, {simple->bytes, simple->sha256});
}

Result<void> tajweed_step(DbState& db, const AppPaths& paths, const Events& events,
                          std::string_view sha256) {
  auto current = step_current(db, kTajweedSource, ContentPart::Tajweed, sha256);
  if (!current) return fail(current.error());
  if (*current) return {};
  if (auto can = writable(db, paths); !can) return can;
  emit_progress(events, kTajweedSource, "tajweed");
  auto file = read_bundle_file(paths, bundle_source(kTajweedSource));
  if (!file) return fail(file.error());
  return import_tajweed(db, file->bytes, file->sha256);
}

Result<void> translation_step(DbState& db, const AppPaths& paths, const Events& events) {
  std::string locale;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stored = current_locale(**conn);
    if (!stored) return fail(stored.error());
    locale = std::move(*stored);
    // Current without reading the archive: the snapshot's digest is kept with the
    // archive's identity.
    auto current = translation_current(**conn, paths, locale);
    if (!current) return fail(current.error());
    if (*current) return {};
  }
  if (auto can = writable(db, paths); !can) return can;
  return import_translation(db, paths, locale,
                            [&events](std::string_view source, std::string_view step) {
                              emit_progress(events, source, step);
                            });
}

void release(std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t>().swap(bytes);
}

// Unpacking inflates 606 fonts and parses the layout: seconds of work that must not
// hold the Db lock, done on a thread of its own and awaited. A thread that cannot be
// started or that throws ends the step with the archive message.
Result<MushafArchive> unpack_on_worker(const std::vector<std::uint8_t>& archive) {
  try {
    auto unpacked = std::async(std::launch::async, [&archive] { return unpack_mushaf(archive); });
    return unpacked.get();
  } catch (const std::exception&) {
    return fail(CoreError::invalid(kUnreadableArchive));
  }
}

Result<void> mushaf_step(DbState& db, const AppPaths& paths, const Events& events,
                         std::string_view sha256, SetupCheck check) {
  bool current = false;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stored = stored_digest(**conn, kMushafSource);
    if (!stored) return fail(stored.error());
    const bool digest_ok = stored->has_value() && **stored == sha256;
    auto layout = mushaf_layout_current(**conn);
    const bool layout_ok = layout && *layout;  // an error counts as "not current"
    auto pages = content_intact(**conn, ContentPart::Mushaf, {}, sha256);
    if (!pages) return fail(pages.error());
    bool fonts_ok = false;
    if (digest_ok && layout_ok && *pages) {
      auto fonts =
          fonts_intact(**conn, paths.fonts_dir,
                       check == SetupCheck::Thorough ? FontCheck::Thorough : FontCheck::Quick);
      if (!fonts) return fail(fonts.error());
      fonts_ok = *fonts;
    }
    current = digest_ok && layout_ok && *pages && fonts_ok;
  }
  if (current) return {};
  if (auto can = writable(db, paths); !can) return can;

  emit_progress(events, kMushafSource, "mushaf");
  auto file = read_bundle_file(paths, bundle_source(kMushafSource));
  if (!file) return fail(file.error());
  auto unpacked = unpack_on_worker(file->bytes);
  release(file->bytes);
  if (!unpacked) return fail(unpacked.error());
  return store_mushaf(db, paths, *unpacked, file->sha256);
}

// SQLite's own check of the whole file, asked for by a thorough run.
Result<void> check_database(DbState& db, const AppPaths& paths) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  if (auto fault = database_fault(**conn, DbCheck::Thorough)) {
    return fail(damaged_database_error(paths.db_path, *fault));
  }
  return {};
}

Result<void> run_steps(DbState& db, const AppPaths& paths, const Events& events, SetupCheck check) {
  if (check == SetupCheck::Thorough) {
    if (auto checked = check_database(db, paths); !checked) return checked;
  }
  // Every file with an expected digest is checked before the first write, so that a
  // damaged bundle never leaves a half-updated database behind. A file unchanged since
  // its digest was kept is not read at all; the bytes are read only by a step that runs.
  auto text = bundle_digest(db, paths, bundle_source(kTextSource));
  if (!text) return fail(text.error());
  auto simple = bundle_digest(db, paths, simple_text_source());
  if (!simple) return fail(simple.error());
  auto tajweed = bundle_digest(db, paths, bundle_source(kTajweedSource));
  if (!tajweed) return fail(tajweed.error());
  auto mushaf = bundle_digest(db, paths, bundle_source(kMushafSource));
  if (!mushaf) return fail(mushaf.error());

  if (auto done = text_step(db, paths, events, *text, *simple); !done) return done;
  if (auto done = tajweed_step(db, paths, events, *tajweed); !done) return done;
  if (auto done = translation_step(db, paths, events); !done) return done;
  if (auto done = mushaf_step(db, paths, events, *mushaf, check); !done) return done;
  emit_progress(events, "all", "done");
  return {};
}

}  // namespace

Result<void> run_setup(DbState& db, const AppPaths& paths, const Events& events, SetupCheck check) {
  // One process at a time changes the data of a folder; another one waits its turn. A
  // store opened read-only is only checked, and its folder may not take a lock file.
  const auto folder = paths.db_path.parent_path();
  std::optional<DataFolderLock> held;
  if (!db.read_only()) {
    auto taken = DataFolderLock::acquire(folder, events);
    if (!taken) return fail(taken.error());
    held.emplace(std::move(*taken));
  }
  auto outcome = run_steps(db, paths, events, check);
  // A statement that failed may have met a damaged file: then SQLite's quick check says
  // so, and the user is told plainly rather than shown the statement's bare message.
  if (!outcome && outcome.error().kind() == CoreError::Kind::Db) {
    auto conn = db.lock();
    if (conn) {
      if (auto fault = database_fault(**conn, DbCheck::Quick)) {
        return fail(damaged_database_error(paths.db_path, *fault));
      }
    }
  }
  return outcome;
}

Result<void> run_setup(DbState& db, const Events& events, SetupCheck check) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());
  // Nothing may escape into the worker pool (it would end the process with the lock
  // held). An exception thrown while the Db lock was held has poisoned that lock, so
  // later database commands refuse to touch a connection left mid-transaction.
  try {
    return run_setup(db, *paths, events, check);
  } catch (const std::exception& e) {
    return fail(CoreError::invalid(std::string("setup stopped: ") + e.what()));
  }
}

void run_setup_command(const States& states, Bridge::Complete done) {
  states.guard->run_then_answer([states] { return run_setup(*states.db, *states.events); },
                                [done = std::move(done)](Result<void> outcome) {
                                  if (!outcome) return done(fail(outcome.error()));
                                  done(Json(nullptr));
                                });
}

}  // namespace lumara
