/*
 * Builds the single status object the window reads. The reciter folders are scanned first. Then,
 * under one Db lock, it reads the current locale, whether the text, tajweed, translation and
 * mushaf sources exist, staleness, the `sources` rows and the reciter list. These are joined with
 * the compiled-in catalogue and hosts. Any failing step returns its error, and no partial object
 * is built.
 */
#include "app/status.h"

#include "audio/catalogue.h"
#include "audio/hosts.h"
#include "core/locale.h"
#include "core/sources.h"
#include "core/translation_sources.h"
#include "setup/stale.h"
#include "setup/translation_import.h"

namespace lumara {
namespace {

// Lists every row of `sources` as {id, attribution_url, version, imported_at}, in the order the
// query yields them. A column that cannot be read as text fails the whole list rather than leaving
// a gap.
Result<Json> source_rows(Connection& db) {
  auto stmt = db.prepare("SELECT id, attribution_url, version, imported_at FROM sources");
  if (!stmt) return fail(stmt.error());
  Json rows = Json::array();
  auto walked = stmt->each([&]() -> Result<void> {
    auto id = stmt->text(0);
    auto url = stmt->text(1);
    auto version = stmt->text(2);
    auto imported = stmt->text(3);
    if (auto e = first_error(id, url, version, imported)) return fail(*e);
    Json entry;
    entry["id"] = std::move(*id);
    entry["attribution_url"] = std::move(*url);
    entry["version"] = std::move(*version);
    entry["imported_at"] = std::move(*imported);
    rows.push_back(std::move(entry));
    return {};
  });
  if (!walked) return fail(walked.error());
  return rows;
}

// One entry per bundle source. locale is null for a source that translation_for_source_id does not
// map to a translation.
Json catalogue_rows() {
  Json rows = Json::array();
  for (const auto& source : bundle_sources()) {
    Json entry;
    entry["id"] = source.id;
    entry["licence"] = source.licence;
    entry["attribution_url"] = source.attribution_url;
    const TranslationSource* translation = translation_for_source_id(source.id);
    entry["locale"] = translation != nullptr ? Json(translation->locale) : Json(nullptr);
    rows.push_back(std::move(entry));
  }
  return rows;
}

// Null when AudioJobs reports no failure; otherwise that failure as it is.
Json download_failure(AudioJobs& jobs) {
  auto failure = jobs.failure();
  if (!failure) return nullptr;
  return *failure;
}

}  // namespace

Result<Json> status(DbState& db, AudioJobs& jobs, const AppPaths& paths) {
  // The reciters' folders are walked before the Db lock is taken.
  auto on_disk = reciters_on_disk(paths.audio_dir);
  if (!on_disk) return fail(on_disk.error());
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;

  auto locale = current_locale(c);
  if (!locale) return fail(locale.error());
  // The translation source checked below is the one translation_or_default picks for the stored
  // locale.
  const TranslationSource& translation = translation_or_default(*locale);

  auto text = source_exists(c, kTextSource);
  auto tajweed = source_exists(c, kTajweedSource);
  auto translated = source_exists(c, translation.source_id);
  auto mushaf = source_exists(c, kMushafSource);
  if (auto e = first_error(text, tajweed, translated, mushaf)) return fail(*e);
  auto stale = data_stale(c, paths);
  if (!stale) return fail(stale.error());
  auto sources = source_rows(c);
  if (!sources) return fail(sources.error());
  // reciter_list may insert missing recitation rows, so it runs here, while the same lock is held.
  auto reciters = reciter_list(c, jobs, *on_disk);
  if (!reciters) return fail(reciters.error());

  Json out;
  out["text"] = *text;
  out["tajweed"] = *tajweed;
  out["translation"] = *translated;
  out["mushaf"] = *mushaf;
  out["stale"] = *stale;
  out["sources"] = std::move(*sources);
  out["catalogue"] = catalogue_rows();
  out["reciters"] = std::move(*reciters);
  out["audio_hosts"] = audio_hosts_json();
  out["download_failure"] = download_failure(jobs);
  // Why changes cannot be saved, for a store opened read-only.
  out["read_only"] = !db.read_only()                             ? Json(nullptr)
                     : *db.read_only() == StoreProblem::DiskFull ? Json("disk_full")
                                                                 : Json("read_only");
  return out;
}

// Paths are resolved on each call, so a failure to find the data folder comes back as this call's
// error.
Result<Json> status(DbState& db, AudioJobs& jobs) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());
  return status(db, jobs, *paths);
}

}  // namespace lumara
