// The player's decisions without sound: the queue, the position, the wish to play, the
// current audio and the prepared cache. Each message returns the effects the player
// thread applies to the engine and the events, in order. Kept apart from the thread
// and the engine so that every rule can be tested as a table.
//
// Threads: none of its own; the player thread alone owns an instance.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/resolve.h"
#include "core/error.h"
#include "playback/engine.h"

namespace lumara {

// "{reciter}/{surah}:{ayah}"; an intro item is the reciter's 1:1.
std::string item_key(const std::string& reciter, const QueueItem& item);

// What the player thread does for a message, in order.
namespace effect {
struct Silence {};  // drop the engine's current audio
struct Prepare {    // resolve the item for `reciter` and have it decoded under `key`
  std::string key;
  std::string reciter;
  QueueItem item;
};
struct Sound {  // make this audio the engine's current one
  std::shared_ptr<ItemAudio> audio;
};
struct EmitState {};  // "player://state" with the state as it is when applied
struct EmitError {    // "player://error"
  CoreError error;
};
struct Log {  // a diagnostic line, after "player: "
  std::string text;
};
}  // namespace effect

using Effect = std::variant<effect::Silence, effect::Prepare, effect::Sound, effect::EmitState,
                            effect::EmitError, effect::Log>;
using Effects = std::vector<Effect>;

struct PlayerState {
  std::size_t index = 0;
  std::size_t count = 0;
  bool playing = false;
  bool loading = false;
  bool ended = false;
  bool idle = true;
  bool operator==(const PlayerState&) const = default;
  // {index, count, playing, loading, ended, idle}, in that order.
  nlohmann::ordered_json to_json() const;
};

class PlayerCore {
 public:
  // Decoded items kept besides the current one (the next item and a few recent ones).
  static constexpr std::size_t kCacheSize = 4;

  // `output` is the outcome of making sure the sound output is open.
  Effects set_queue(std::vector<QueueItem> items, std::size_t start, bool repeat, bool keep_current,
                    const Result<void>& output);
  Effects set_reciter(std::string id);
  Effects play();
  Effects pause();
  Effects stop();
  Effects next();
  Effects previous();

  // From the decoding side: the audio of `key` is ready or could not be made; the
  // current audio has been written out.
  Effects ready(std::shared_ptr<ItemAudio> audio);
  Effects failed(const std::string& key, const CoreError& error);
  Effects finished();
  // The sound output went away: prepared audio no longer fits the next output, and the
  // current item, when playing, fails with `error`.
  Effects lost(const CoreError& error);

  PlayerState state() const;
  bool playing() const { return playing_; }
  bool has_current() const { return current_.has_value(); }
  const std::string& reciter() const { return reciter_; }
  std::size_t index() const { return index_; }
  // Keys in the prepared cache, most recently used first.
  std::vector<std::string> cached_keys() const;

 private:
  // Appends the state event when the reported state differs from `before`.
  void emit_if_changed(const PlayerState& before, Effects& out) const;
  void start(Effects& out);
  void prepare(std::size_t position, Effects& out);
  void prepare_next(Effects& out);
  void after_item(Effects& out);
  void report(const CoreError& error, Effects& out);
  std::shared_ptr<ItemAudio> take_cached(const std::string& key);
  void put_cached(std::shared_ptr<ItemAudio> audio);

  std::vector<QueueItem> queue_;
  std::size_t index_ = 0;
  bool repeat_ = false;
  bool playing_ = false;
  bool ended_ = false;
  std::string reciter_;
  std::optional<std::string> current_;  // key of the audio the engine holds
  std::list<std::shared_ptr<ItemAudio>> cache_;
  std::set<std::string> in_flight_;  // keys asked of the decoder and not answered yet
};

}  // namespace lumara
