// Turning a resolved span into sound: decoding on the "murattal-decode" thread (libmpg123,
// gapless) into 32-bit float samples in the output's format, and the SDL2 sound output
// whose real-time callback only copies samples from the current audio.
//
// Threads: the player thread ("murattal") owns the Engine and calls all its members. The
// decoder thread answers through `on_decoded`; the output callback reports the end of the
// current audio through `on_finished`. Both callbacks run on those threads and must only
// post a message to the player thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/resolve.h"
#include "core/error.h"

namespace lumara {

struct OutputFormat {
  int rate = 0;      // frames per second
  int channels = 0;  // interleaved
};

// Decoded audio of one item, ready for the output: interleaved float frames.
struct ItemAudio {
  std::string key;  // "{reciter}/{surah}:{ayah}"
  OutputFormat format;
  std::vector<float> samples;
};

// Pure conversions, tested on synthetic signals.
// Linear interpolation between neighbouring frames from `from_rate` to `to_rate`.
std::vector<float> resample_linear(const std::vector<float>& interleaved, int channels,
                                   int from_rate, int to_rate);
// Equal counts copied, mono to every channel, otherwise the average to every channel.
std::vector<float> map_channels(const std::vector<float>& interleaved, int from_channels,
                                int to_channels);

// Decodes the span (samples before its start dropped, stopping at its end) and converts it
// to `format`. Failures are "not_mp3" with the decoder's reason ("no audio track",
// "nothing decoded", ...).
Result<std::vector<float>> decode_span(const AyahSpan& span, OutputFormat format);

class Engine {
 public:
  using Decoded = std::function<void(std::string key, Result<std::shared_ptr<ItemAudio>>)>;
  using Finished = std::function<void()>;

  Engine(Decoded on_decoded, Finished on_finished);
  ~Engine();  // closes the output and stops the decoder thread
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the default output device once (idempotent) and starts the decoder thread.
  // "io" "audio output: {reason}" or "io" "sample format {name}".
  Result<void> open_output();
  bool is_open() const;
  OutputFormat format() const;

  // Queues the decoding of `span` under `key`; the answer comes through on_decoded.
  void prepare(std::string key, AyahSpan span);

  // The current audio: sounds while playing, from its start.
  void play(std::shared_ptr<ItemAudio> audio);
  void silence();                  // drops the current audio at once
  void set_playing(bool playing);  // pause keeps the position
  bool sounding() const;           // a current audio is set and not finished

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumara
