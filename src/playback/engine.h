// Turning a resolved span into sound: decoding on the "murattal-decode" thread (libmpg123,
// gapless) into 32-bit float samples in the output's format, and the SDL2 sound output
// whose real-time callback only copies samples from the current audio.
//
// Threads: the player thread ("murattal") owns the Engine and calls all its members. The
// decoder thread answers through `on_decoded`; the output callback reports the end of the
// current audio through `on_finished`, and SDL's audio thread reports a lost device through
// `on_lost`. The callbacks run on those threads and must only post a message to the
// player thread: never call back into the Engine from them.
//
// Consecutive ayat join without a gap: `on_finished` comes while the last 100 ms (at least
// one device buffer) of the current audio are still to be written, and a `play` that
// follows it before they are out continues from the last sample of the finished audio, in
// the same buffer. So the natural end of an item is answered with `play(next)` alone;
// `silence` would cut those last 100 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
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

// A sample for a 16-bit device: clamped to [-1, 1], scaled by 32767, rounded.
std::int16_t to_s16(float sample);

// Decodes the span (samples before its start dropped, stopping at its end) and converts it
// to `format`. Failures are "not_mp3" with the decoder's reason ("no audio track",
// "nothing decoded", ...).
Result<std::vector<float>> decode_span(const AyahSpan& span, OutputFormat format);
// The same, giving up ("decoding stopped") soon after `stop` is requested.
Result<std::vector<float>> decode_span(const AyahSpan& span, OutputFormat format,
                                       std::stop_token stop);

class Engine {
 public:
  using Decoded = std::function<void(std::string key, Result<std::shared_ptr<ItemAudio>>)>;
  using Finished = std::function<void()>;
  // The open device went away (unplugged, the sound server gone): "io" "audio output:
  // device removed". The output then counts as closed; the next open_output opens the
  // default device anew, whose format may differ: audio prepared for the old format
  // (ItemAudio::format) must be prepared again.
  using Lost = std::function<void(CoreError)>;

  Engine(Decoded on_decoded, Finished on_finished, Lost on_lost = {});
  ~Engine();  // closes the output and stops the decoder thread
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the default output device once (idempotent) and starts the decoder thread.
  // "io" "audio output: {reason}" or "io" "sample format {name}". Requests made with
  // `prepare` before the output is open wait for it (they need its format).
  Result<void> open_output();
  bool is_open() const;
  OutputFormat format() const;

  // Queues the decoding of `span` under `key`; the answer comes through on_decoded.
  void prepare(std::string key, AyahSpan span);

  // The current audio: sounds while playing, from its start (after the last buffer of a
  // finished one, see above). Playing starts out on.
  void play(std::shared_ptr<ItemAudio> audio);
  void silence();                  // drops the current audio at once
  void set_playing(bool playing);  // pause keeps the position
  bool sounding() const;           // a current audio is set and not finished

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumara
