// The shared states registered at start-up and handed to commands, plus the
// process-wide services commands use (events, the worker pool, the window).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db.h"
#include "core/events.h"
#include "core/tasks.h"

namespace lumara {

class Window;
class AudioJobs;  // audio/jobs.h
class Player;     // playback/player.h

struct States {
  std::shared_ptr<DbState> db;
  std::shared_ptr<AsyncMutex> guard;  // SetupLock
  std::shared_ptr<AudioJobs> jobs;
  std::shared_ptr<Player> player;
  Events* events = nullptr;
  TaskPool* pool = nullptr;
  Window* window = nullptr;  // null in the command-line modes
};

}  // namespace lumara
