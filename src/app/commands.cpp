/*
 * Registers every command the window can call on the bridge, grouped by area. Sync handlers return
 * a Result<Json> at once, while task handlers receive a Bridge::Complete and answer through it,
 * sometimes later from a callback. Each entry lists its argument names in the order the lambda
 * takes them. Handlers share what States holds (database state, download jobs, event sink, player,
 * window), either through a copy of States or through a reference to the DbState, which must
 * therefore outlive the bridge's handlers.
 */
#include "app/commands.h"

#include <cstdint>
#include <iostream>
#include <optional>

#include "app/core.h"
#include "app/status.h"
#include "audio/access.h"
#include "audio/download.h"
#include "audio/jobs.h"
#include "core/diagnostics.h"
#include "core/reading.h"
#include "core/user_data.h"
#include "core/window.h"
#include "playback/player.h"
#include "search/history.h"
#include "setup/locale_switch.h"
#include "setup/runner.h"
#include "util/base64.h"

namespace lumara {

namespace {

using u16 = std::uint16_t;

// The data: what is installed, the first-run import and the language switch.
void register_setup(Bridge& bridge, const States& states) {
  // The handlers below keep this reference, not a copy, so the DbState that states.db points at
  // must stay alive as long as the bridge can call them.
  DbState& db = *states.db;
  bridge.sync("status", {}, [&db, jobs = states.jobs] { return status(db, *jobs); });
  // States is captured by value, so the task keeps its own copy after register_setup returns.
  bridge.task("run_setup", {},
              [states](Bridge::Complete done) { run_setup_command(states, std::move(done)); });
  bridge.task("set_locale", {"locale"}, [states](const std::string& locale, Bridge::Complete done) {
    set_locale(states, locale, std::move(done));
  });
}

// Recitation downloads: one job at a time, its progress as "audio://progress".
void register_audio(Bridge& bridge, const States& states) {
  bridge.task("download_reciter", {"id"}, [states](const std::string& id, Bridge::Complete done) {
    // Paths are resolved on each call, so a failure to find the data folder comes back as this
    // command's error instead of stopping registration.
    auto paths = resolve_app_paths();
    if (!paths) return done(fail(paths.error()));
    // Download progress reaches the window's events through this sink, not through done. done is
    // answered once, when download_reciter reports the end: null on success, the error otherwise.
    const DownloadContext context{paths->audio_dir, states.db.get(),
                                  audio_progress_sink(*states.events)};
    download_reciter(*states.jobs, context, id, [done](Result<void> ended) {
      if (!ended) return done(fail(ended.error()));
      done(Json(nullptr));
    });
  });
  bridge.sync("cancel_audio_download", {}, [jobs = states.jobs]() -> Result<Json> {
    jobs->stop();
    return nullptr;
  });
  bridge.sync("dismiss_download_failure", {}, [jobs = states.jobs]() -> Result<Json> {
    jobs->clear_failure();
    return nullptr;
  });

  // The stored audio, for a player in the window. audio_bytes answers the MP3 bytes as
  // one base64 text, since replies travel as JSON text.
  bridge.sync("audio_paths", {"id", "places"},
              [](const std::string& id, const std::vector<QueueItem>& places) -> Result<Json> {
                auto paths = resolve_app_paths();
                if (!paths) return fail(paths.error());
                return audio_paths(paths->audio_dir, id, places);
              });
  bridge.sync("audio_window", {"id", "surah", "ayah"},
              [](const std::string& id, u16 surah, u16 ayah) -> Result<Json> {
                auto paths = resolve_app_paths();
                if (!paths) return fail(paths.error());
                return audio_window(paths->audio_dir, id, surah, ayah);
              });
  bridge.sync("audio_bytes", {"id", "surah", "ayah"},
              [](const std::string& id, u16 surah, u16 ayah) -> Result<Json> {
                auto paths = resolve_app_paths();
                if (!paths) return fail(paths.error());
                auto bytes = audio_bytes(paths->audio_dir, id, surah, ayah);
                if (!bytes) return fail(bytes.error());
                return Json(base64_encode(*bytes));
              });
  bridge.task("remove_reciter", {"id"}, [states](const std::string& id, Bridge::Complete done) {
    auto paths = resolve_app_paths();
    if (!paths) return done(fail(paths.error()));
    // The removal runs inside the task, and done is answered before the handler returns; a path or
    // removal failure becomes the command's error.
    auto removed = remove_reciter(*states.jobs, *states.db, paths->audio_dir, id);
    if (!removed) return done(fail(removed.error()));
    done(Json(nullptr));
  });
}

void register_reading(Bridge& bridge, DbState& db) {
  bridge.sync("surahs", {}, [&db] { return surahs(db); });
  bridge.sync("surah_names", {"locale"},
              [](const std::string& locale) { return surah_names(locale); });
  bridge.sync("ayat", {"surah", "from", "to", "tajweed"},
              [&db](u16 surah, u16 from, u16 to, bool tajweed) {
                return ayat(db, surah, from, to, tajweed);
              });
  bridge.sync("mushaf_page", {"page"}, [&db](u16 page) { return mushaf_page(db, page); });
}

// Bookmarks, favourites, settings and the last place read.
void register_user_data(Bridge& bridge, DbState& db) {
  bridge.sync("bookmarks", {}, [&db] { return bookmarks(db); });
  bridge.sync("toggle_bookmark", {"surah", "ayah"},
              [&db](u16 surah, u16 ayah) { return toggle_bookmark(db, surah, ayah); });
  bridge.sync("remove_bookmark", {"id"},
              [&db](std::int64_t id) { return remove_bookmark(db, id); });
  bridge.sync("starred", {}, [&db] { return starred(db); });
  bridge.sync("toggle_star", {"surah", "ayah"},
              [&db](u16 surah, u16 ayah) { return toggle_star(db, surah, ayah); });
  bridge.sync("settings", {}, [&db] { return settings(db); });
  bridge.sync("set_setting", {"key", "value"},
              [&db](const std::string& key, const std::string& value) {
                return set_setting(db, key, value);
              });
  bridge.sync("last_read", {}, [&db] { return last_read(db); });
  bridge.sync("set_last_read", {"surah", "ayah"},
              [&db](u16 surah, u16 ayah) { return set_last_read(db, surah, ayah); });
}

void register_search(Bridge& bridge, DbState& db) {
  bridge.sync("search", {"query", "remember", "offset"},
              [&db](const std::string& query, bool remember, std::optional<std::uint32_t> offset) {
                // A missing offset is taken as 0.
                return search(db, query, remember, offset.value_or(0));
              });
  bridge.sync("history", {}, [&db] { return history(db); });
  bridge.sync("clear_history", {}, [&db] { return clear_history(db); });
}

// The player: each command hands one message to the "murattal" thread.
void register_player(Bridge& bridge, const States& states) {
  const std::shared_ptr<Player> player = states.player;
  // Converts a player call's Result<void> into the reply: null when the message was handed over,
  // its error otherwise.
  auto answer = [](Result<void> sent) -> Result<Json> {
    if (!sent) return fail(sent.error());
    return nullptr;
  };
  bridge.sync("player_set_reciter", {"id"},
              [player, answer](const std::string& id) { return answer(player->set_reciter(id)); });
  bridge.sync("player_set_queue", {"items", "start", "repeat", "keepCurrent"},
              [player, answer](const Json& items, std::size_t start, bool repeat,
                               bool keep_current) -> Result<Json> {
                // The items are parsed before the player is touched, so a malformed queue is
                // rejected without changing what plays.
                auto queue = queue_items_from_json(items);
                if (!queue) return fail(queue.error());
                return answer(player->set_queue(std::move(*queue), start, repeat, keep_current));
              });
  bridge.sync("player_play", {}, [player, answer] { return answer(player->play()); });
  bridge.sync("player_pause", {}, [player, answer] { return answer(player->pause()); });
  bridge.sync("player_stop", {}, [player, answer] { return answer(player->stop()); });
  bridge.sync("player_next", {}, [player, answer] { return answer(player->next()); });
  bridge.sync("player_prev", {}, [player, answer] { return answer(player->previous()); });
  bridge.sync("player_state", {}, [player]() -> Result<Json> { return player->state(); });
}

void register_diagnostics(Bridge& bridge, const States& states) {
  // The message goes to standard error through debug_log, and the reply is always null.
  bridge.sync("debug_log", {"msg"}, [](const std::string& msg) -> Result<Json> {
    debug_log(msg, std::cerr);
    return nullptr;
  });
  bridge.task("debug_shot", {"name"}, [states](const std::string& name, Bridge::Complete done) {
    // The file path is checked before the window. The reply then waits for capture_png's callback,
    // so done is called only once the capture has succeeded or failed.
    auto file = debug_shot_path(name);
    if (!file) return done(fail(file.error()));
    if (states.window == nullptr) return done(fail(CoreError::invalid("debug_shot: no window")));
    states.window->capture_png(*file, [done](Result<void> captured) {
      if (!captured) return done(fail(captured.error()));
      done(Json(nullptr));
    });
  });
}

}  // namespace

// register_reading, register_user_data and register_search get only the DbState reference; the
// other groups get States.
void register_commands(Bridge& bridge, const States& states) {
  register_setup(bridge, states);
  register_audio(bridge, states);
  register_reading(bridge, *states.db);
  register_user_data(bridge, *states.db);
  register_search(bridge, *states.db);
  register_player(bridge, states);
  register_diagnostics(bridge, states);
}

}  // namespace lumara
