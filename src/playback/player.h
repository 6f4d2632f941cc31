// The player: the "murattal" thread that owns the queue and plays it through the Engine,
// emitting "player://state" after every change and "player://error" for the current item.
//
// Threads: commands call the Player's members from any thread; each sends one message and
// returns at once (player_state waits for its reply). All player state lives on the player
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/resolve.h"
#include "core/error.h"
#include "core/events.h"

namespace lumara {

// Pure queue rules (wrapping, next, previous), tested as a table.
std::optional<std::size_t> next_index(std::size_t index, std::size_t count, bool repeat);
std::size_t previous_index(std::size_t index, std::size_t count, bool repeat);

// The queue of player_set_queue: a list of objects {surah, ayah, intro} or of arrays
// [surah, ayah, intro]; anything else is "invalid" "bad queue item".
Result<std::vector<QueueItem>> queue_items_from_json(const nlohmann::ordered_json& items);

class Player {
 public:
  // Starts the thread; `audio_dir` is resolved anew by the caller at start-up.
  Player(const Events& events, std::filesystem::path audio_dir);
  ~Player();  // stops and joins the thread
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Each fails with "io" "player gone" when the thread is no longer there.
  Result<void> set_reciter(std::string id);
  Result<void> set_queue(std::vector<QueueItem> items, std::size_t start, bool repeat,
                         bool keep_current);
  Result<void> play();
  Result<void> pause();
  Result<void> stop();
  Result<void> next();
  Result<void> previous();
  // {index, count, playing, loading, ended, idle}
  Result<nlohmann::ordered_json> state();

  // Stops and joins the thread now; every later command fails with "player gone".
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumara
