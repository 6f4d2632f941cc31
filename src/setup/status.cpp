/*
 * Builds the answer to the `status` command under one Db lock. The answer covers which parts are
 * installed (with the current locale's translation among them), whether data_stale finds anything
 * behind or damaged, the sources table, the shipped catalogue, reciters, audio hosts, the last
 * download failure, and why a read-only store cannot save. data_stale returns at the first check
 * that says stale, so the digest comparisons run before the row and font counts. Any failed query
 * ends the whole answer with that error, never with a partial object.
 */
#include "setup/status.h"

#include "audio/catalogue.h"
#include "audio/hosts.h"
#include "core/content.h"
#include "core/locale.h"
#include "core/sources.h"
#include "core/translation_sources.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"

namespace lumara {
namespace {

// A digest is stored for `source` and it is not the expected one (a stored value of
// another length is never the expected one either).
Result<bool> digest_stale(Connection& db, const BundleSource& source) {
  auto stored = stored_digest(db, source.id);
  if (!stored) return fail(stored.error());
  if (!stored->has_value()) return false;
  const std::string& digest = **stored;
  // Stale when the stored value is not 64 characters long, when this build has no expected digest
  // for the source, or when the two digests differ. For example, a 40-character stored value is
  // stale without any comparison.
  return digest.size() != 64 || !source.sha256 || digest != *source.sha256;
}

// The stored page 3 exists and lacks the word-to-ayah keys.
Result<bool> layout_outdated(Connection& db) {
  // instr gives 0 when the page's `lines` holds no `"a":` key, so the selected value is 1 for an
  // outdated layout and 0 otherwise.
  auto stmt = db.prepare("SELECT instr(lines, '\"a\":') = 0 FROM mushaf_pages WHERE page = 3");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // No page 3 row means no layout is stored, and missing data is never stale.
  if (!*row) return false;
  auto outdated = stmt->integer(0);
  if (!outdated) return fail(outdated.error());
  return *outdated != 0;
}

// A digest is stored for `id` and the part's rows (and for the mushaf its fonts) are no
// longer as that import left them.
Result<bool> content_damaged(Connection& db, std::string_view id, ContentPart part,
                             const AppPaths& paths) {
  auto stored = stored_digest(db, id);
  if (!stored) return fail(stored.error());
  // Nothing recorded for this part means nothing was imported, which does not count as damage.
  if (!stored->has_value()) return false;
  auto intact = content_intact(db, part, {}, **stored);
  if (!intact) return fail(intact.error());
  if (!*intact) return true;
  // Only the mushaf has files outside the database, and its fonts get the quick check here, not
  // the per-font digest.
  if (part != ContentPart::Mushaf) return false;
  auto fonts = fonts_intact(db, paths.fonts_dir, FontCheck::Quick);
  if (!fonts) return fail(fonts.error());
  return !*fonts;
}

// One object per row of the sources table, in the order SQLite returns them. The four columns are
// read first and checked together, so the first column that cannot be read as text ends the
// listing.
Result<Json> source_rows(Connection& db) {
  auto stmt = db.prepare("SELECT id, attribution_url, version, imported_at FROM sources");
  if (!stmt) return fail(stmt.error());
  Json rows = Json::array();
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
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
  }
  return rows;
}

// Lists every shipped bundle source with its licence and attribution. `locale` is the language of
// the translation that the source id maps to, or null for a source that is not a translation.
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

// last_failure is shared with the download jobs, so it is read under their mutex. The answer is
// null when no failure is recorded.
Json download_failure(AudioJobs& jobs) {
  std::lock_guard lock(jobs.failure_mutex);
  if (!jobs.last_failure) return nullptr;
  return *jobs.last_failure;
}

}  // namespace

Result<bool> data_stale(Connection& db, const AppPaths& paths) {
  // The three bundle digests are compared first. One mismatch answers true without looking at any
  // content.
  for (std::string_view id : {kTextSource, kTajweedSource, kMushafSource}) {
    auto stale = digest_stale(db, bundle_source(id));
    if (!stale) return fail(stale.error());
    if (*stale) return true;
  }
  // A text imported before the Arabic search forms existed (or built otherwise).
  auto text = source_exists(db, kTextSource);
  if (!text) return fail(text.error());
  // The search forms are checked only when a text is stored, since missing data is never stale.
  if (*text) {
    auto forms = search_forms_current(db, *simple_text_source().sha256);
    if (!forms) return fail(forms.error());
    if (!*forms) return true;
  }
  auto outdated = layout_outdated(db);
  if (!outdated) return fail(outdated.error());
  if (*outdated) return true;
  for (auto [id, part] :
       {std::pair{kTextSource, ContentPart::Text}, std::pair{kTajweedSource, ContentPart::Tajweed},
        std::pair{kMushafSource, ContentPart::Mushaf}}) {
    auto damaged = content_damaged(db, id, part, paths);
    if (!damaged) return fail(damaged.error());
    if (*damaged) return true;
  }
  // The translation of the stored locale is asked last; its answer is the result when nothing
  // above was stale.
  auto locale = current_locale(db);
  if (!locale) return fail(locale.error());
  return translation_stale(db, paths, *locale);
}

Result<Json> status(DbState& db, AudioJobs& jobs, const AppPaths& paths) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;

  // translation_or_default returns a reference rather than an error, so the translation reported
  // below always names some source.
  auto locale = current_locale(c);
  if (!locale) return fail(locale.error());
  const TranslationSource& translation = translation_or_default(*locale);

  auto text = source_exists(c, kTextSource);
  auto tajweed = source_exists(c, kTajweedSource);
  auto translated = source_exists(c, translation.source_id);
  auto mushaf = source_exists(c, kMushafSource);
  // The four existence checks all run before their results are examined, and the first error among
  // them is returned.
  if (auto e = first_error(text, tajweed, translated, mushaf)) return fail(*e);
  auto stale = data_stale(c, paths);
  if (!stale) return fail(stale.error());
  auto sources = source_rows(c);
  if (!sources) return fail(sources.error());
  auto reciters = reciter_list(c, jobs, paths.audio_dir);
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
  // failure_mutex is taken here while the Db lock is still held, so this answer holds both locks
  // at once, the Db lock first.
  out["download_failure"] = download_failure(jobs);
  // Why changes cannot be saved, for a store opened read-only.
  out["read_only"] = !db.read_only()                              ? Json(nullptr)
                     : *db.read_only() == StoreProblem::DiskFull ? Json("disk_full")
                                                                  : Json("read_only");
  return out;
}

// Paths are resolved at the moment of the call; if they cannot be resolved, that error is the
// answer.
Result<Json> status(DbState& db, AudioJobs& jobs) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());
  return status(db, jobs, *paths);
}

}  // namespace lumara
