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
  if (translation_for_locale(locale) == nullptr) return done(fail(CoreError::invalid("unknown locale")));

  states.guard->lock_then([states, locale, done](AsyncMutex::Held held) {
    auto paths = resolve_app_paths();
    if (!paths) return done(fail(paths.error()));
    const Events& events = *states.events;
    // The import changes the folder's data as a setup run does: one process at a time.
    const auto folder = paths->db_path.parent_path();
    auto data_lock = DataFolderLock::acquire(folder, [&events, &folder] {
      nlohmann::ordered_json payload;
      payload["folder"] = folder.string();
      events.emit(kSetupWaiting, payload);
    });
    if (!data_lock) return done(fail(data_lock.error()));
    auto imported = import_translation(*states.db, *paths, locale,
                                       [&events](std::string_view source, std::string_view step) {
                                         emit_progress(events, source, step);
                                       });
    if (!imported) return done(fail(imported.error()));
    {
      auto conn = states.db->lock();
      if (!conn) return done(fail(conn.error()));
      if (auto stored = store_setting(**conn, "locale", locale); !stored) return done(fail(stored.error()));
    }
    held.reset();  // SetupLock goes after the Db lock, before the answer
    done(Json(nullptr));
  });
}

}  // namespace lumara
