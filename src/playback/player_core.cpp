/*
 * Implements the player's rules as plain state transitions: each public call updates the queue,
 * position, play and end flags, current key and cache, then returns the effects for the player
 * thread to apply in order. Audio is matched to queue items only by item_key, so audio made for
 * another reciter or item never counts as the current item's. A most-recent-first cache of up to
 * kCacheSize decoded items and a set of pending keys keep an item from being asked for twice.
 * start takes the current item from the cache or requests it, and also requests the item after it.
 * Most calls take a state() snapshot first and emit a state event only if it changed.
 */
#include "playback/player_core.h"

#include <algorithm>

#include "playback/player.h"

namespace lumara {

std::string item_key(const std::string& reciter, const QueueItem& item) {
  // All intro items of a reciter share one key and so one cached audio; e.g. the intro before
  // surah 2 is "{reciter}/1:1".
  const unsigned surah = item.intro ? 1 : item.surah;
  const unsigned ayah = item.intro ? 1 : item.ayah;
  return reciter + "/" + std::to_string(surah) + ":" + std::to_string(ayah);
}

nlohmann::ordered_json PlayerState::to_json() const {
  nlohmann::ordered_json out;
  out["index"] = index;
  out["count"] = count;
  out["playing"] = playing;
  out["loading"] = loading;
  out["ended"] = ended;
  out["idle"] = idle;
  return out;
}

PlayerState PlayerCore::state() const {
  // loading is derived: playing is wanted but no audio is current yet; idle means an empty queue.
  return {index_, queue_.size(), playing_, playing_ && !current_, ended_, queue_.empty()};
}

std::vector<std::string> PlayerCore::cached_keys() const {
  std::vector<std::string> keys;
  // Front to back, so the most recently stored key comes first.
  for (const auto& audio : cache_) keys.push_back(audio->key);
  return keys;
}

void PlayerCore::emit_if_changed(const PlayerState& before, Effects& out) const {
  if (state() != before) out.emplace_back(effect::EmitState{});
}

// Removing audio as it is handed to the engine keeps the current audio out of the kCacheSize
// count.
std::shared_ptr<ItemAudio> PlayerCore::take_cached(const std::string& key) {
  auto found = std::find_if(cache_.begin(), cache_.end(),
                            [&key](const auto& audio) { return audio->key == key; });
  if (found == cache_.end()) return nullptr;
  auto audio = std::move(*found);
  cache_.erase(found);
  return audio;
}

// Any entry with the same key is replaced, the new one goes to the front, and the oldest are
// dropped from the back; e.g. storing a fifth key evicts the least recently stored one.
void PlayerCore::put_cached(std::shared_ptr<ItemAudio> audio) {
  take_cached(audio->key);
  cache_.push_front(std::move(audio));
  while (cache_.size() > kCacheSize) cache_.pop_back();
}

void PlayerCore::prepare(std::size_t position, Effects& out) {
  const auto key = item_key(reciter_, queue_[position]);
  const bool cached = std::any_of(cache_.begin(), cache_.end(),
                                  [&key](const auto& audio) { return audio->key == key; });
  // A key already cached or already asked for yields no second Prepare until its answer arrives,
  // so repeated start or prepare_next calls decode each item once.
  if (cached || in_flight_.contains(key)) return;
  in_flight_.insert(key);
  out.emplace_back(effect::Prepare{key, reciter_, queue_[position]});
}

void PlayerCore::prepare_next(Effects& out) {
  // With repeat on the last item, item 0 is prepared ahead; at the end without repeat nothing is.
  if (auto after = next_index(index_, queue_.size(), repeat_)) prepare(*after, out);
}

// The item at `index_` gets its audio: from the cache at once, or asked of the decoder
// (the state shows loading until it arrives). The item after it is prepared too.
void PlayerCore::start(Effects& out) {
  current_.reset();
  // Only an empty queue gets here, since set_queue clamps the index and the other moves stay in
  // range; playing is then dropped.
  if (index_ >= queue_.size()) {
    playing_ = false;
    return;
  }
  const QueueItem& item = queue_[index_];
  out.emplace_back(effect::Log{"playing item " + std::to_string(index_) + " (" +
                               std::to_string(item.surah) + ":" + std::to_string(item.ayah) +
                               (item.intro ? " basmalah" : "") + ")"});
  const auto key = item_key(reciter_, item);
  // On a cache miss current_ stays empty, so the state shows loading until ready() delivers the
  // audio.
  if (auto audio = take_cached(key)) {
    current_ = key;
    out.emplace_back(effect::Sound{std::move(audio)});
  } else {
    prepare(index_, out);
  }
  prepare_next(out);
}

// What follows the current item: the next one by the wrapping rule, or the end.
void PlayerCore::after_item(Effects& out) {
  current_.reset();
  if (auto after = next_index(index_, queue_.size(), repeat_)) {
    index_ = *after;
    start(out);
    return;
  }
  // The index stays on the last item; ended makes the next play() restart from item 0.
  playing_ = false;
  ended_ = true;
  out.emplace_back(effect::Log{"queue ended"});
}

// The current item cannot be played: playing stops, the queue and position stay.
void PlayerCore::report(const CoreError& error, Effects& out) {
  out.emplace_back(effect::Log{"error " + error.detail()});
  playing_ = false;
  current_.reset();
  // The queue and index are kept and current_ is empty, so a later play() calls start and asks for
  // the same item again.
  out.emplace_back(effect::Silence{});
  out.emplace_back(effect::EmitError{error});
}

Effects PlayerCore::set_queue(std::vector<QueueItem> items, std::size_t start_at, bool repeat,
                              bool keep_current, const Result<void>& output) {
  Effects out;
  // e.g. start 10 with 3 items gives 2; an empty list gives 0.
  const std::size_t first = items.empty() ? 0 : std::min(start_at, items.size() - 1);
  // Compared against the old queue before it is replaced: only when the sounding item equals the
  // new start item does its audio go on unbroken, with just the following item prepared.
  const bool keep = keep_current && current_ && index_ < queue_.size() && !items.empty() &&
                    queue_[index_] == items[first];
  queue_ = std::move(items);
  repeat_ = repeat;
  index_ = first;
  playing_ = true;
  ended_ = false;
  out.emplace_back(effect::Log{"queue of " + std::to_string(queue_.size()) + " from " +
                               std::to_string(index_) + (repeat_ ? ", looped" : "")});
  // A failed output takes precedence over keeping the current audio; the new queue is still
  // installed, and report then clears playing.
  if (!output) {
    report(output.error(), out);
  } else if (keep) {
    prepare_next(out);
  } else {
    current_.reset();
    out.emplace_back(effect::Silence{});
    start(out);
  }
  // Unlike the other calls, the state event is emitted even when nothing visible changed.
  out.emplace_back(effect::EmitState{});
  return out;
}

Effects PlayerCore::set_reciter(std::string id) {
  Effects out;
  if (id == reciter_) return out;
  const PlayerState before = state();
  reciter_ = std::move(id);
  if (current_) {
    // The sounding audio goes on; what follows it comes from the new reciter.
    prepare_next(out);
  } else if (playing_ && index_ < queue_.size()) {
    // Still waiting for the old reciter's audio, which would no longer match the item:
    // ask again under the new reciter.
    start(out);
  }
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::play() {
  Effects out;
  if (queue_.empty()) return out;
  const PlayerState before = state();
  // After the end, play restarts from the first item.
  if (ended_) {
    index_ = 0;
    playing_ = true;
    ended_ = false;
    start(out);
  } else {
    playing_ = true;
    // With current audio this only resumes, via the loop's set_playing; without it, e.g. after an
    // error, the item is started again.
    if (!current_) start(out);
  }
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::pause() {
  Effects out;
  const PlayerState before = state();
  // Only the flag changes; the current audio and position stay, and the loop pauses the engine
  // after this message.
  playing_ = false;
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::stop() {
  Effects out;
  const PlayerState before = state();
  playing_ = false;
  ended_ = false;
  // The cache and pending keys survive, so late answers are stored in the cache instead of
  // sounding.
  current_.reset();
  queue_.clear();
  index_ = 0;
  out.emplace_back(effect::Silence{});
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::next() {
  Effects out;
  const auto after = next_index(index_, queue_.size(), repeat_);
  // At the last item without repeat, next does nothing and emits no event.
  if (!after) return out;
  const PlayerState before = state();
  current_.reset();
  out.emplace_back(effect::Silence{});
  index_ = *after;
  playing_ = true;
  ended_ = false;
  start(out);
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::previous() {
  Effects out;
  if (queue_.empty()) return out;
  const PlayerState before = state();
  current_.reset();
  out.emplace_back(effect::Silence{});
  // At item 0 without repeat the index stays 0, so previous restarts the first item.
  index_ = previous_index(index_, queue_.size(), repeat_);
  playing_ = true;
  ended_ = false;
  start(out);
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::ready(std::shared_ptr<ItemAudio> audio) {
  Effects out;
  // Cleared before anything else, so the key can be asked for again later whatever happens here.
  in_flight_.erase(audio->key);
  const PlayerState before = state();
  // The audio sounds only if it is the awaited one: playing, nothing current, and the key matching
  // the current item under the current reciter. Anything else, e.g. the next item's audio or an
  // old reciter's, goes to the cache.
  if (playing_ && !current_ && index_ < queue_.size() &&
      audio->key == item_key(reciter_, queue_[index_])) {
    current_ = audio->key;
    out.emplace_back(effect::Sound{std::move(audio)});
  } else {
    put_cached(std::move(audio));
  }
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::failed(const std::string& key, const CoreError& error) {
  Effects out;
  in_flight_.erase(key);
  // A failure for an item that is not awaited is only logged; because its key is no longer
  // pending, the item is asked for again and can fail for real once it becomes current.
  const bool awaited =
      playing_ && !current_ && index_ < queue_.size() && key == item_key(reciter_, queue_[index_]);
  if (!awaited) {
    out.emplace_back(effect::Log{"could not ready " + key + ": " + error.detail()});
    return out;
  }
  const PlayerState before = state();
  // A missing basmalah never stops the queue, unless the queue holds nothing else, when
  // skipping would only come back to it.
  const bool only_intros =
      std::all_of(queue_.begin(), queue_.end(), [](const QueueItem& item) { return item.intro; });
  // e.g. a queue of an intro and 2:1 with no basmalah file moves on to 2:1; a queue of intros
  // only, or any other error, is reported.
  if (queue_[index_].intro && error.code() == ErrorCode::NotDownloaded && !only_intros) {
    out.emplace_back(effect::Log{"no basmalah file: skipped"});
    after_item(out);
  } else {
    report(error, out);
  }
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::finished() {
  Effects out;
  if (!current_) return out;  // silenced before its end was reported
  const PlayerState before = state();
  after_item(out);
  emit_if_changed(before, out);
  return out;
}

Effects PlayerCore::lost(const CoreError& error) {
  Effects out;
  const PlayerState before = state();
  // Prepared audio fits only the old output format. Answers still on their way are dropped by the
  // loop's format check.
  cache_.clear();
  in_flight_.clear();
  // When playing, the loss is reported as the current item's error; when paused, the current audio
  // is dropped quietly, so a later play starts the item afresh.
  if (playing_) {
    report(error, out);
  } else {
    current_.reset();
    out.emplace_back(effect::Silence{});
  }
  emit_if_changed(before, out);
  return out;
}

}  // namespace lumara
