#include "app/core.h"

#include <cstdlib>
#include <future>
#include <iostream>
#include <system_error>

#include "app/commands.h"
#include "audio/jobs.h"
#include "audio/timing_service.h"
#include "core/paths.h"
#include "core/store_failure.h"
#include "core/window.h"
#include "playback/player.h"
#include "setup/runner.h"

namespace lumara {
namespace {

// The store: opened for reading and writing or, when its folder or disk takes no writes,
// for reading only, provided it is complete (the setup's check passes without writing).
// Otherwise the error that opening met stands, or the check's.
Result<std::shared_ptr<DbState>> open_store(const AppPaths& paths) {
  const auto folder = paths.db_path.parent_path();
  auto connection = Connection::open(paths.db_path);
  // SQLite itself falls back to reading a file it cannot open for writing.
  std::optional<StoreProblem> why = unwritable_folder(folder);
  if (connection && !why && connection->read_only()) why = StoreProblem::ReadOnly;
  if (connection && !why) return std::make_shared<DbState>(std::move(*connection));
  if (!connection && !why) why = classify_store_failure(connection.error(), folder);
  if (why != StoreProblem::ReadOnly && why != StoreProblem::DiskFull) {
    return fail(connection.error());
  }
  const CoreError refused =
      connection ? CoreError::io(folder.string() + " cannot be written") : connection.error();
  connection = Connection::open_read_only(paths.db_path);
  if (!connection) return fail(refused);
  auto db = std::make_shared<DbState>(std::move(*connection), *why);
  const Events quiet;
  if (auto complete = run_setup(*db, paths, quiet, SetupCheck::Quick); !complete) {
    return fail(complete.error());
  }
  return db;
}

}  // namespace

States make_states(std::shared_ptr<DbState> db, TaskPool& pool, Events& events, Window* window) {
  States states;
  states.db = std::move(db);
  states.guard = std::make_shared<AsyncMutex>(pool);
  states.jobs = std::make_shared<AudioJobs>();
  // Without a data folder the player still runs; its items are then not on disk.
  auto paths = resolve_app_paths();
  try {
    states.player =
        std::make_shared<Player>(events, paths ? paths->audio_dir : std::filesystem::path());
  } catch (const std::system_error&) {
    std::cerr << "player thread" << std::endl;
    std::exit(101);
  }
  states.events = &events;
  states.pool = &pool;
  states.window = window;
  return states;
}

Result<std::unique_ptr<Core>> start_core(Window* window) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());

  std::error_code ec;
  std::filesystem::create_directories(paths->db_path.parent_path(), ec);
  if (ec) return fail(CoreError::io(paths->db_path.parent_path().string() + ": " + ec.message()));

  auto db = open_store(*paths);
  if (!db) return fail(db.error());

  auto core = std::make_unique<Core>();
  core->states = make_states(std::move(*db), core->pool, core->events, window);
  if (window != nullptr) {
    core->events.listen("", [window](const std::string& name, const Json& payload) {
      window->emit(name, payload);
    });
  }
  register_commands(core->bridge, core->states);
  return core;
}

void start_index_refresh(Core& core) {
  core.index_refresh =
      std::make_unique<OwnedThread>("timing index", [jobs = core.states.jobs](std::stop_token) {
        // Its requests are bounded by their time limits (20 s and 30 s each).
        if (auto paths = resolve_app_paths()) refresh_index_at_start(paths->audio_dir, *jobs);
      });
}

std::function<void(const nlohmann::ordered_json&)> audio_progress_sink(const Events& events) {
  return [&events](const nlohmann::ordered_json& payload) { events.emit(kAudioProgress, payload); };
}

}  // namespace lumara
