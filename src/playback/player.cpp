/*
 * Runs the player on its own thread. Each public Player member wraps its arguments in a message
 * and posts it to a shared Channel. The "murattal" thread takes the messages one at a time, hands
 * each to a PlayerCore and carries out the returned effects on the Engine and the events. The
 * Engine's callbacks post into the same Channel, so decoder answers, the end of an audio and a
 * lost device are handled in turn with the commands, on one thread. A state query travels as a
 * promise that the loop fulfils, and once the loop ends the channel is closed, so later posts fail
 * with "player gone".
 */
#include "playback/player.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "audio/catalogue.h"
#include "core/diagnostics.h"
#include "core/owned_thread.h"
#include "playback/engine.h"
#include "playback/player_core.h"

namespace lumara {
namespace {

namespace message {
struct SetReciter {
  std::string id;
};
// Passed unchanged to PlayerCore::set_queue, which clamps `start` into the new queue.
struct SetQueue {
  std::vector<QueueItem> items;
  std::size_t start;
  bool repeat;
  bool keep_current;
};
struct Play {};
struct Pause {};
struct Stop {};
struct Next {};
struct Previous {};
// The caller blocks on this promise's future; if the message is dropped by close, the promise is
// destroyed unset and the future reports a broken promise.
struct State {
  std::promise<nlohmann::ordered_json> reply;
};
// Posted by the engine's decoder callback and also by perform(Prepare) when resolving fails, so
// both failures take the same path.
struct Decoded {
  std::string key;
  Result<std::shared_ptr<ItemAudio>> audio;
};
// Can arrive after the audio it reports on has been replaced; handle(Finished) checks for that.
struct Finished {};
struct Lost {
  CoreError error;
};
}  // namespace message

using Message = std::variant<message::SetReciter, message::SetQueue, message::Play, message::Pause,
                             message::Stop, message::Next, message::Previous, message::State,
                             message::Decoded, message::Finished, message::Lost>;

// The player thread's inbox. Closed when the thread ends: later posts are refused and
// whatever was still waiting is dropped (a waiting state query then sees its promise
// broken).
class Channel {
 public:
  // Returns false once the channel is closed, which Player::Impl::post turns into "player gone".
  // The notify comes after the lock is released.
  bool post(Message message) {
    {
      std::lock_guard lock(mutex_);
      if (!open_) return false;
      messages_.push_back(std::move(message));
    }
    wake_.notify_one();
    return true;
  }

  // The next message, or nothing once a stop is requested.
  std::optional<Message> take(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // This wait returns false only when a stop was requested and nothing is queued; a message
    // already waiting is still handed out.
    if (!wake_.wait(lock, stop, [this] { return !messages_.empty(); })) return std::nullopt;
    Message message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

  void close() {
    // Waiting messages are moved out under the lock and destroyed when `dropped` leaves scope, so
    // their destructors run without the mutex held; destroying a State message wakes its waiting
    // caller with a broken promise.
    std::deque<Message> dropped;
    {
      std::lock_guard lock(mutex_);
      open_ = false;
      dropped.swap(messages_);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Message> messages_;
  bool open_ = true;
};

CoreError player_gone() {
  return CoreError::io("player gone");
}

// The player thread's own part: the engine, the decisions of PlayerCore applied to it.
class Loop {
 public:
  // The three engine callbacks capture only the shared channel, never the Loop, so from the
  // engine's threads they just post; posts after close are refused and ignored.
  Loop(std::shared_ptr<Channel> channel, const Events& events, std::filesystem::path audio_dir)
      : channel_(channel),
        events_(events),
        audio_dir_(std::move(audio_dir)),
        engine_(
            [channel](std::string key, Result<std::shared_ptr<ItemAudio>> audio) {
              channel->post(message::Decoded{std::move(key), std::move(audio)});
            },
            [channel] { channel->post(message::Finished{}); },
            [channel](CoreError error) { channel->post(message::Lost{std::move(error)}); }) {}

  // Ends when take returns nothing. After every message the engine's pause state is set from the
  // core's wish to play, so a handler never has to do it itself.
  void run(std::stop_token stop) {
    while (auto message = channel_->take(stop)) {
      std::visit([this](auto& m) { handle(m); }, *message);
      engine_.set_playing(core_.playing());
    }
  }

 private:
  void handle(message::SetReciter& m) { apply(core_.set_reciter(std::move(m.id))); }
  void handle(message::SetQueue& m) {
    // The output is opened (a no-op when already open) before the core sees the queue, and the
    // outcome goes along, so a failed open is reported as the current item's error.
    const auto output = engine_.open_output();
    apply(core_.set_queue(std::move(m.items), m.start, m.repeat, m.keep_current, output));
  }
  void handle(message::Play&) { apply(core_.play()); }
  void handle(message::Pause&) { apply(core_.pause()); }
  void handle(message::Stop&) { apply(core_.stop()); }
  void handle(message::Next&) { apply(core_.next()); }
  void handle(message::Previous&) { apply(core_.previous()); }
  // The state as it stands at this point in the message order.
  void handle(message::State& m) { m.reply.set_value(core_.state().to_json()); }
  void handle(message::Decoded& m) {
    // Audio made for a closed output or for a format other than the current one is dropped without
    // telling the core; after a lost device, the core has already cleared its cache and pending
    // keys.
    if (m.audio && !fits_output(**m.audio)) return;  // decoded for an output that went away
    if (m.audio) {
      apply(core_.ready(std::move(*m.audio)));
    } else {
      apply(core_.failed(m.key, m.audio.error()));
    }
  }
  void handle(message::Finished&) {
    // The end of an audio that was already replaced: the newer one still sounds.
    if (engine_.sounding()) return;
    apply(core_.finished());
  }

  void handle(message::Lost& m) { apply(core_.lost(m.error)); }

  // True only while the output is open and the audio's rate and channel count both equal its
  // current format.
  bool fits_output(const ItemAudio& audio) const {
    if (!engine_.is_open()) return false;
    const OutputFormat now = engine_.format();
    return audio.format.rate == now.rate && audio.format.channels == now.channels;
  }

  // Effects run in the order the core produced them, e.g. Silence before the Sound that replaces
  // it.
  void apply(const Effects& effects) {
    for (const auto& effect : effects) {
      std::visit([this](const auto& e) { perform(e); }, effect);
    }
  }

  void perform(const effect::Silence&) { engine_.silence(); }
  // A resolve or open failure is posted as a Decoded error to this thread's own channel, so it is
  // handled after the current message and all its effects, through PlayerCore::failed like any
  // decoder failure.
  void perform(const effect::Prepare& e) {
    auto span = locate(e);
    if (span) {
      if (auto output = engine_.open_output(); !output) span = fail(output.error());
    }
    if (!span) {
      // Answered like the decoder would, after the message at hand.
      channel_->post(message::Decoded{e.key, fail(span.error())});
      return;
    }
    engine_.prepare(e.key, std::move(*span));
  }
  void perform(const effect::Sound& e) { engine_.play(e.audio); }
  void perform(const effect::EmitState&) { events_.emit(kPlayerState, core_.state().to_json()); }
  void perform(const effect::EmitError& e) { events_.emit(kPlayerError, e.error.to_json()); }
  void perform(const effect::Log& e) { debug_log("player: " + e.text, std::cerr); }

  // Unknown reciter gives UnknownReciter (the id, or "no reciter chosen" when it is empty); no
  // audio folder gives NotDownloaded naming the item; otherwise resolve_item does the lookup.
  Result<AyahSpan> locate(const effect::Prepare& e) const {
    const Reciter* reciter = find_reciter(e.reciter);
    if (reciter == nullptr) {
      return fail(CoreError::coded(ErrorCode::UnknownReciter,
                                   e.reciter.empty() ? "no reciter chosen" : e.reciter));
    }
    if (audio_dir_.empty()) {
      // The data folder could not be named at start-up: nothing is on disk.
      const unsigned surah = e.item.intro ? 1 : e.item.surah;
      const unsigned ayah = e.item.intro ? 1 : e.item.ayah;
      return fail(CoreError::coded(ErrorCode::NotDownloaded,
                                   std::to_string(surah) + ":" + std::to_string(ayah)));
    }
    return resolve_item(*reciter, audio_dir_, e.item);
  }

  std::shared_ptr<Channel> channel_;
  const Events& events_;
  std::filesystem::path audio_dir_;
  PlayerCore core_;
  // Declared last, so it is built after core_ and destroyed first; its destructor closes the
  // output and stops the decoder thread while the channel and core still exist.
  Engine engine_;
};

}  // namespace

// The channel is shared with the thread's lambda and the engine callbacks, so it outlives the
// Loop.
struct Player::Impl {
  std::shared_ptr<Channel> channel = std::make_shared<Channel>();
  std::unique_ptr<OwnedThread> thread;

  Result<void> post(Message message) {
    if (!channel->post(std::move(message))) return fail(player_gone());
    return {};
  }
};

Player::Player(const Events& events, std::filesystem::path audio_dir)
    : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::make_unique<OwnedThread>(
      "murattal",
      [channel = impl_->channel, &events, audio_dir = std::move(audio_dir)](std::stop_token stop) {
        {
          // The Loop lives in an inner scope, so the Engine and its threads are gone before the
          // channel is closed; anything they posted meanwhile is dropped by close.
          Loop loop(channel, events, audio_dir);
          loop.run(stop);
        }
        channel->close();
      });
}

Player::~Player() {
  close();
}

void Player::close() {
  // The thread is reset first; the channel is then closed here too, so later commands fail even if
  // the thread never closed it; closing twice does no harm.
  impl_->thread.reset();
  impl_->channel->close();
}

Result<void> Player::set_reciter(std::string id) {
  return impl_->post(message::SetReciter{std::move(id)});
}

Result<void> Player::set_queue(std::vector<QueueItem> items, std::size_t start, bool repeat,
                               bool keep_current) {
  return impl_->post(message::SetQueue{std::move(items), start, repeat, keep_current});
}

Result<void> Player::play() {
  return impl_->post(message::Play{});
}
Result<void> Player::pause() {
  return impl_->post(message::Pause{});
}
Result<void> Player::stop() {
  return impl_->post(message::Stop{});
}
Result<void> Player::next() {
  return impl_->post(message::Next{});
}
Result<void> Player::previous() {
  return impl_->post(message::Previous{});
}

// Blocks until the player thread answers. A message dropped by close makes get throw future_error,
// which is mapped to "player gone".
Result<nlohmann::ordered_json> Player::state() {
  std::promise<nlohmann::ordered_json> reply;
  auto answer = reply.get_future();
  if (auto sent = impl_->post(message::State{std::move(reply)}); !sent) return fail(sent.error());
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The thread ended before it answered.
    return fail(player_gone());
  }
}

}  // namespace lumara
