// The program's core once started: the worker pool, the events, the shared states and
// the command table. Built by the setup hook; lives until the process ends.
#pragma once

#include <memory>

#include "core/bridge.h"
#include "core/events.h"
#include "core/owned_thread.h"
#include "core/states.h"
#include "core/tasks.h"

namespace lumara {

class Window;

struct Core {
  TaskPool pool;
  Events events;
  States states;
  Bridge bridge{pool};
  std::unique_ptr<OwnedThread> index_refresh;  // the interactive start's timing-index refresh
};

// The shared states of one process (or one test): `db`, a new SetupLock on `pool`, new
// AudioJobs, the player with its "murattal" thread (the process ends with "player
// thread" when that cannot start), `events`, `pool` and `window` (null in the
// command-line modes).
States make_states(std::shared_ptr<DbState> db, TaskPool& pool, Events& events, Window* window);

// Setup hook steps: resolve the paths, create the data folder, open and migrate the
// database, register Db, SetupLock and AudioJobs, and fill the command table. Events
// go to `window` when there is one. A complete store whose folder or disk takes no
// writes is opened read-only (DbState::read_only says why).
Result<std::unique_ptr<Core>> start_core(Window* window);

// An interactive start's last step: refreshes the ayah-timing index in the background
// when the kept copy is missing or older than a day (a thread owned by `core`).
void start_index_refresh(Core& core);

// Where "audio://progress" payloads go: the core's listeners.
std::function<void(const nlohmann::ordered_json&)> audio_progress_sink(const Events& events);

}  // namespace lumara
