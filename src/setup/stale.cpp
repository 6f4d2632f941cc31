#include "setup/stale.h"

#include "core/content.h"
#include "core/locale.h"
#include "core/sources.h"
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
  return digest.size() != 64 || !source.sha256 || digest != *source.sha256;
}

// The stored page 3 exists and lacks the word-to-ayah keys.
Result<bool> layout_outdated(Connection& db) {
  auto stmt = db.prepare("SELECT instr(lines, '\"a\":') = 0 FROM mushaf_pages WHERE page = 3");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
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
  if (!stored->has_value()) return false;
  auto intact = content_intact(db, part, {}, **stored);
  if (!intact) return fail(intact.error());
  if (!*intact) return true;
  if (part != ContentPart::Mushaf) return false;
  auto fonts = fonts_intact(db, paths.fonts_dir, FontCheck::Quick);
  if (!fonts) return fail(fonts.error());
  return !*fonts;
}

}  // namespace

Result<bool> data_stale(Connection& db, const AppPaths& paths) {
  for (std::string_view id : {kTextSource, kTajweedSource, kMushafSource}) {
    auto stale = digest_stale(db, bundle_source(id));
    if (!stale) return fail(stale.error());
    if (*stale) return true;
  }
  // A text imported before the Arabic search forms existed (or built otherwise).
  auto text = source_exists(db, kTextSource);
  if (!text) return fail(text.error());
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
  auto locale = current_locale(db);
  if (!locale) return fail(locale.error());
  return translation_stale(db, paths, *locale);
}

}  // namespace lumara
