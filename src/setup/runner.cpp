#include "setup/runner.h"

#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "core/locale.h"
#include "core/sources.h"
#include "mushaf/mushaf_import.h"
#include "setup/tajweed_import.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"

namespace lumara {
namespace {

constexpr const char* kUnreadableArchive = "the mushaf archive could not be read";

// The stored digest of `id` equals `sha256`.
Result<bool> digest_current(DbState& db, std::string_view id, std::string_view sha256) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stored = stored_digest(**conn, id);
  if (!stored) return fail(stored.error());
  return stored->has_value() && **stored == sha256;
}

// The text and its Simple Clean copy. A store whose text is current but whose Arabic
// search forms are missing or were built otherwise gets only the forms again.
Result<void> text_step(DbState& db, const Events& events, const BundleFile& file,
                       const BundleFile& simple) {
  auto current = digest_current(db, kTextSource, file.sha256);
  if (!current) return fail(current.error());
  if (!*current) {
    emit_progress(events, kTextSource, "text");
    return import_text(db, {file.bytes, file.sha256}, {simple.bytes, simple.sha256});
  }
  Result<bool> forms = false;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    forms = search_forms_current(**conn, simple.sha256);
  }
  if (!forms) return fail(forms.error());
  if (*forms) return {};
  emit_progress(events, kTextSource, "text");
  return import_search_forms(db, {simple.bytes, simple.sha256});
}

Result<void> tajweed_step(DbState& db, const Events& events, const BundleFile& file) {
  auto current = digest_current(db, kTajweedSource, file.sha256);
  if (!current) return fail(current.error());
  if (*current) return {};
  emit_progress(events, kTajweedSource, "tajweed");
  return import_tajweed(db, file.bytes, file.sha256);
}

Result<void> translation_step(DbState& db, const AppPaths& paths, const Events& events) {
  std::string locale;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stored = current_locale(**conn);
    if (!stored) return fail(stored.error());
    locale = std::move(*stored);
  }
  return import_translation(db, paths, locale,
                            [&events](std::string_view source, std::string_view step) {
                              emit_progress(events, source, step);
                            });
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
                         const BundleFile& file) {
  std::error_code ec;
  const bool font_present = std::filesystem::exists(paths.fonts_dir / "p604.woff2", ec);
  bool digest_ok = false;
  bool layout_ok = false;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stored = stored_digest(**conn, kMushafSource);
    if (!stored) return fail(stored.error());
    digest_ok = stored->has_value() && **stored == file.sha256;
    auto layout = mushaf_layout_current(**conn);
    layout_ok = layout && *layout;  // an error counts as "not current": the step runs again
  }
  if (digest_ok && layout_ok && font_present) return {};

  emit_progress(events, kMushafSource, "mushaf");
  auto unpacked = unpack_on_worker(file.bytes);
  if (!unpacked) return fail(unpacked.error());
  return store_mushaf(db, paths, *unpacked, file.sha256);
}

void release(std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t>().swap(bytes);
}

}  // namespace

Result<void> run_setup(DbState& db, const AppPaths& paths, const Events& events) {
  // Every file with an expected digest is checked before the first write, so that a
  // damaged bundle never leaves a half-updated database behind. The bytes are kept for
  // the steps; each is released once its step is over.
  auto text = read_bundle_file(paths, bundle_source(kTextSource));
  if (!text) return fail(text.error());
  auto simple = read_bundle_file(paths, simple_text_source());
  if (!simple) return fail(simple.error());
  auto tajweed = read_bundle_file(paths, bundle_source(kTajweedSource));
  if (!tajweed) return fail(tajweed.error());
  auto mushaf = read_bundle_file(paths, bundle_source(kMushafSource));
  if (!mushaf) return fail(mushaf.error());

  if (auto done = text_step(db, events, *text, *simple); !done) return done;
  release(text->bytes);
  release(simple->bytes);
  if (auto done = tajweed_step(db, events, *tajweed); !done) return done;
  release(tajweed->bytes);
  if (auto done = translation_step(db, paths, events); !done) return done;
  if (auto done = mushaf_step(db, paths, events, *mushaf); !done) return done;
  emit_progress(events, "all", "done");
  return {};
}

Result<void> run_setup(DbState& db, const Events& events) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());
  // Nothing may escape into the worker pool (it would end the process with the lock
  // held). An exception thrown while the Db lock was held has poisoned that lock, so
  // later database commands refuse to touch a connection left mid-transaction.
  try {
    return run_setup(db, *paths, events);
  } catch (const std::exception& e) {
    return fail(CoreError::invalid(std::string("setup stopped: ") + e.what()));
  }
}

void run_setup_command(const States& states, Bridge::Complete done) {
  states.guard->lock_then([states, done = std::move(done)](AsyncMutex::Held held) {
    auto outcome = run_setup(*states.db, *states.events);
    held.reset();  // the next waiting run may start before this one's answer is delivered
    if (!outcome) return done(fail(outcome.error()));
    done(Json(nullptr));
  });
}

}  // namespace lumara
