#include "playback/engine.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>

#include "core/diagnostics.h"
#include "core/owned_thread.h"

namespace lumara {

namespace {

// Frames per device buffer asked for: about 21 ms at 48 kHz, short enough for the next
// ayah to follow within one buffer, long enough for the callback never to run dry.
constexpr Uint16 kBufferFrames = 1024;

std::string format_name(SDL_AudioFormat format) {
  switch (format) {
    case AUDIO_U8:
      return "U8";
    case AUDIO_S8:
      return "S8";
    case AUDIO_U16LSB:
      return "U16LSB";
    case AUDIO_S16LSB:
      return "S16LSB";
    case AUDIO_U16MSB:
      return "U16MSB";
    case AUDIO_S16MSB:
      return "S16MSB";
    case AUDIO_S32LSB:
      return "S32LSB";
    case AUDIO_S32MSB:
      return "S32MSB";
    case AUDIO_F32LSB:
      return "F32LSB";
    case AUDIO_F32MSB:
      return "F32MSB";
    default:
      return "0x" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(format));
        return std::string(hex);
      }();
  }
}

CoreError output_error(std::string reason) {
  return CoreError::io("audio output: " + std::move(reason));
}

}  // namespace

std::int16_t to_s16(float sample) {
  return static_cast<std::int16_t>(std::lrintf(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

struct Engine::Impl {
  Decoded on_decoded;
  Finished on_finished;
  Lost on_lost;

  // SDL's audio subsystem, initialised by the first open_output and kept until the end.
  bool sdl_ready = false;
  std::atomic<SDL_AudioDeviceID> device{0};
  std::atomic<bool> lost{false};
  OutputFormat output;  // player thread only
  bool sixteen_bit = false;
  std::size_t lead_samples = 0;  // how early the end of an audio is reported

  // Decoding requests and the format they are decoded to (shared with the decoder thread).
  std::mutex requests_mutex;
  std::condition_variable_any requests_changed;
  std::deque<std::pair<std::string, AyahSpan>> requests;
  OutputFormat decode_format;
  std::optional<OwnedThread> decoder;

  // The current-audio slot, shared with the output callback under a short lock. The
  // callback only moves positions and flags: every shared_ptr is replaced and released on
  // the player thread, so that no audio is freed on the real-time thread.
  mutable std::mutex slot_mutex;
  std::shared_ptr<ItemAudio> current;
  std::size_t position = 0;
  bool reported = false;  // on_finished was called for `current`
  // The audio before `current` whose end was reported: its last samples are still written
  // out before `current` starts, so that the two join without a gap.
  std::shared_ptr<ItemAudio> tail;
  std::size_t tail_position = 0;
  std::atomic<bool> playing{true};

  void close_device() {
    if (const SDL_AudioDeviceID id = device.exchange(0); id != 0) SDL_CloseAudioDevice(id);
  }

  static void callback(void* user, Uint8* stream, int length);
  void fill(Uint8* stream, int length);
  static int watch(void* user, SDL_Event* event);
  void decode_loop(std::stop_token stop);
};

void Engine::Impl::callback(void* user, Uint8* stream, int length) {
  static_cast<Impl*>(user)->fill(stream, length);
}

void Engine::Impl::fill(Uint8* stream, int length) {
  const std::size_t sample_bytes = sixteen_bit ? sizeof(Sint16) : sizeof(float);
  const std::size_t room = static_cast<std::size_t>(length) / sample_bytes;
  std::size_t written = 0;
  // Copies up to the rest of the buffer from `audio` at `at`, converting for a 16-bit device.
  auto copy = [&](const ItemAudio& audio, std::size_t& at) {
    const std::size_t count = std::min(room - written, audio.samples.size() - at);
    const float* from = audio.samples.data() + at;
    if (sixteen_bit) {
      auto* to = reinterpret_cast<Sint16*>(stream) + written;
      for (std::size_t i = 0; i < count; ++i) to[i] = to_s16(from[i]);
    } else {
      std::memcpy(reinterpret_cast<float*>(stream) + written, from, count * sizeof(float));
    }
    at += count;
    written += count;
  };

  bool finished = false;
  {
    std::lock_guard lock(slot_mutex);
    // Once its end was reported, an audio's last samples play out even when the player
    // stopped playing on that report (the end of the queue): pausing them would cut the
    // last ayah short.
    if (playing.load(std::memory_order_relaxed) || (current && reported)) {
      if (tail && tail_position < tail->samples.size()) copy(*tail, tail_position);
      if (current && written < room) copy(*current, position);
      // The player hears of the end while this audio's last samples are still to come, so
      // that the next ayah it plays can follow on in the buffer where they end; the lead
      // leaves the player thread time to answer even on a busy machine.
      if (current && !reported &&
          current->samples.size() - position <= std::max(room, lead_samples)) {
        reported = true;
        finished = true;
      }
    }
  }
  std::memset(stream + written * sample_bytes, 0,
              static_cast<std::size_t>(length) - written * sample_bytes);
  if (finished && on_finished) on_finished();
}

int Engine::Impl::watch(void* user, SDL_Event* event) {
  auto* self = static_cast<Impl*>(user);
  if (event->type != SDL_AUDIODEVICEREMOVED || event->adevice.iscapture != 0) return 0;
  const SDL_AudioDeviceID id = self->device.load();
  if (id == 0 || event->adevice.which != id) return 0;
  if (!self->lost.exchange(true) && self->on_lost) {
    self->on_lost(output_error("device removed"));
  }
  return 0;
}

void Engine::Impl::decode_loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::pair<std::string, AyahSpan> request;
    OutputFormat format;
    {
      std::unique_lock lock(requests_mutex);
      if (!requests_changed.wait(lock, stop, [&] { return !requests.empty(); })) return;
      request = std::move(requests.front());
      requests.pop_front();
      format = decode_format;
    }
    auto samples = decode_span(request.second, format, stop);
    if (stop.stop_requested()) return;
    Result<std::shared_ptr<ItemAudio>> answer = [&]() -> Result<std::shared_ptr<ItemAudio>> {
      if (!samples) return fail(samples.error());
      auto audio = std::make_shared<ItemAudio>();
      audio->key = request.first;
      audio->format = format;
      audio->samples = std::move(*samples);
      return audio;
    }();
    if (on_decoded) on_decoded(std::move(request.first), std::move(answer));
  }
}

Engine::Engine(Decoded on_decoded, Finished on_finished, Lost on_lost)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_decoded = std::move(on_decoded);
  impl_->on_finished = std::move(on_finished);
  impl_->on_lost = std::move(on_lost);
}

Engine::~Engine() {
  // The device first: once closed, its callback no longer runs and nothing reads the slot.
  impl_->close_device();
  if (impl_->sdl_ready) {
    SDL_DelEventWatch(&Impl::watch, impl_.get());
    SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  }
  impl_->decoder.reset();
}

Result<void> Engine::open_output() {
  Impl& self = *impl_;
  if (self.device.load() != 0 && !self.lost.load()) return {};
  self.close_device();
  self.lost = false;

  if (!self.sdl_ready) {
    // The program's signals stay its own: SDL would otherwise turn SIGINT and SIGTERM
    // into events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lumara");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
      return fail(output_error(SDL_GetError()));
    }
    self.sdl_ready = true;
    SDL_AddEventWatch(&Impl::watch, &self);
  }
  if (SDL_GetNumAudioDevices(0) == 0) return fail(output_error("no output device"));

  SDL_AudioSpec want{};
  want.freq = 48'000;
  want.channels = 2;
#if SDL_VERSION_ATLEAST(2, 24, 0)
  // The device's own configuration, so that SDL converts nothing behind our back.
  SDL_AudioSpec preferred{};
  char* name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0) {
    SDL_free(name);
    if (preferred.freq > 0) want.freq = preferred.freq;
    if (preferred.channels > 0) want.channels = preferred.channels;
  }
#endif
  want.format = AUDIO_F32SYS;
  want.samples = kBufferFrames;
  want.callback = &Impl::callback;
  want.userdata = &self;

  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                              SDL_AUDIO_ALLOW_FORMAT_CHANGE);
  if (id == 0) return fail(output_error(SDL_GetError()));
  if (have.format != AUDIO_F32SYS && have.format != AUDIO_S16SYS) {
    SDL_CloseAudioDevice(id);
    return fail(CoreError::io("sample format " + format_name(have.format)));
  }
  if (have.freq <= 0 || have.channels == 0) {
    SDL_CloseAudioDevice(id);
    return fail(output_error("no default configuration"));
  }

  self.sixteen_bit = have.format == AUDIO_S16SYS;
  self.lead_samples = static_cast<std::size_t>(have.freq / 10) * have.channels;
  self.output = {have.freq, have.channels};
  {
    std::lock_guard lock(self.requests_mutex);
    self.decode_format = self.output;
  }
  self.device = id;
  SDL_PauseAudioDevice(id, 0);
  debug_log("player: output " + std::to_string(have.freq) + " Hz, " +
                std::to_string(static_cast<int>(have.channels)) + " channels",
            std::cerr);

  if (!self.decoder) {
    self.decoder.emplace("murattal-decode",
                         [&self](std::stop_token stop) { self.decode_loop(stop); });
  } else {
    self.requests_changed.notify_all();
  }
  return {};
}

bool Engine::is_open() const {
  return impl_->device.load() != 0 && !impl_->lost.load();
}

OutputFormat Engine::format() const {
  return impl_->output;
}

void Engine::prepare(std::string key, AyahSpan span) {
  {
    std::lock_guard lock(impl_->requests_mutex);
    impl_->requests.emplace_back(std::move(key), std::move(span));
  }
  impl_->requests_changed.notify_all();
}

void Engine::play(std::shared_ptr<ItemAudio> audio) {
  Impl& self = *impl_;
  std::shared_ptr<ItemAudio> released_tail;
  std::shared_ptr<ItemAudio> released_current;
  {
    std::lock_guard lock(self.slot_mutex);
    released_tail = std::move(self.tail);
    self.tail_position = 0;
    if (self.current && self.reported && self.position < self.current->samples.size()) {
      // The end of the current audio was reported and its last buffer is still due: it is
      // written out first and the new audio follows it.
      self.tail = std::move(self.current);
      self.tail_position = self.position;
    } else {
      released_current = std::move(self.current);
    }
    self.current = std::move(audio);
    self.position = 0;
    self.reported = false;
  }
  // The released audio is freed here, outside the lock and off the real-time thread.
}

void Engine::silence() {
  Impl& self = *impl_;
  std::shared_ptr<ItemAudio> released_tail;
  std::shared_ptr<ItemAudio> released_current;
  std::lock_guard lock(self.slot_mutex);
  released_tail = std::move(self.tail);
  released_current = std::move(self.current);
  self.tail_position = 0;
  self.position = 0;
  self.reported = false;
}

void Engine::set_playing(bool playing) {
  impl_->playing.store(playing);
}

bool Engine::sounding() const {
  std::lock_guard lock(impl_->slot_mutex);
  return impl_->current && !impl_->reported;
}

}  // namespace lumara
