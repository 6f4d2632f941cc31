/*
 * Switches the interface language. An unknown code is refused before any lock is waited for.
 * Otherwise a task run under the setup guard does three things in order: it takes the data
 * folder's lock, imports that locale's translation while reporting each step as progress, and then
 * stores the `locale` setting under the Db lock. The setting is written only after the import has
 * succeeded.
 */
#include "setup/locale_switch.h"

#include "core/data_lock.h"
#include "core/locale.h"
#include "core/paths.h"
#include "core/sources.h"
#include "core/translation_sources.h"
#include "core/user_data.h"
#include "setup/translation_import.h"

namespace lumara {

void set_locale(const States& states, const std::string& locale, Bridge::Complete done) {
  if (translation_for_locale(locale) == nullptr)
    return done(fail(CoreError::invalid("unknown locale")));

  // The work captures States and the code by value because it runs later on the worker, after
  // set_locale has already returned.
  auto work = [states, locale]() -> Result<void> {
    auto paths = resolve_app_paths();
    if (!paths) return fail(paths.error());
    const Events& events = *states.events;
    // The import changes the folder's data as a setup run does: one process at a time.
    auto data_lock = DataFolderLock::acquire(paths->db_path.parent_path(), events);
    if (!data_lock) return fail(data_lock.error());
    auto imported = import_translation(*states.db, *paths, locale,
                                       [&events](std::string_view source, std::string_view step) {
                                         emit_progress(events, source, step);
                                       });
    // A failed import returns before the setting is touched, so the stored locale stays as it was.
    if (!imported) return imported;
    auto conn = states.db->lock();
    if (!conn) return fail(conn.error());
    return store_setting(**conn, "locale", locale);
  };
  // SetupLock goes after the Db lock, before the answer.
  states.guard->run_then_answer(std::move(work), [done](Result<void> outcome) {
    if (!outcome) return done(fail(outcome.error()));
    // Success answers with JSON null.
    done(Json(nullptr));
  });
}

}  // namespace lumara
