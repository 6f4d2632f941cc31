// Playback figures: decoding speed against real time, the time from play() to the first
// samples handed to the device, and the CPU the process uses while playing. The sound
// device is SDL's dummy driver (paced in real time) unless SDL_AUDIODRIVER says otherwise.
//
//   build/bench/playback [seconds of playing to measure, default 15]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "playback/engine.h"
#include "playback/sound_files.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system CPU time of this process in seconds, from /proc/self/stat.
double cpu_seconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = close + 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += text[i];
    }
  }
  // Fields after the command: state is [0], utime [11], stime [12].
  const double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Signals {
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  std::deque<lumara::Result<std::shared_ptr<lumara::ItemAudio>>> decoded;

  void wait_finished(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return finished >= count; });
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double play_seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  setenv("SDL_AUDIODRIVER",
         std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
  const fs::path dir = lumara::test::scratch_dir("bench");

  // Decoding: a minute of 22,050 Hz mono at 64 kbit/s and of 44.1 kHz stereo at 128 kbit/s,
  // each converted to 48 kHz stereo.
  std::printf("decoding (to 48000 Hz stereo), best of 3:\n");
  struct Source {
    const char* name;
    int rate;
    std::vector<double> tones;
  };
  fs::path long_mono;
  for (const Source& source :
       {Source{"mono22", 22'050, {440.0}}, Source{"stereo44", 44'100, {440.0, 660.0}}}) {
    const auto wav = dir / (std::string(source.name) + ".wav");
    lumara::test::write_tone_wav(wav, source.rate, source.tones,
                                 static_cast<std::uint32_t>(source.rate) * 60);
    const auto mp3 = lumara::test::encode_mp3(wav, source.tones.size() == 1);
    if (source.tones.size() == 1) long_mono = mp3;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const auto start = Clock::now();
      auto samples = lumara::decode_span({mp3, 0, std::nullopt}, {48'000, 2});
      best = std::min(best, seconds_since(start));
      if (!samples) {
        std::fprintf(stderr, "decode failed: %s\n", samples.error().detail().c_str());
        return 1;
      }
    }
    std::printf("  %-9s 60 s of audio in %.3f s: %.0fx real time\n", source.name, best,
                60.0 / best);
    // A span late in the file: the seek to its start is the cost of a per-surah ayah.
    const auto start = Clock::now();
    auto late = lumara::decode_span({mp3, 55'000, 60'000}, {48'000, 2});
    std::printf("  %-9s span 55-60 s decoded in %.4f s\n", source.name, seconds_since(start));
    if (!late) return 1;
  }

  Signals signals;
  lumara::Engine engine(
      [&](std::string, lumara::Result<std::shared_ptr<lumara::ItemAudio>> audio) {
        std::lock_guard lock(signals.mutex);
        signals.decoded.push_back(std::move(audio));
        signals.changed.notify_all();
      },
      [&] {
        std::lock_guard lock(signals.mutex);
        ++signals.finished;
        signals.changed.notify_all();
      });
  if (auto opened = engine.open_output(); !opened) {
    std::fprintf(stderr, "%s\n", opened.error().detail().c_str());
    return 1;
  }
  const auto format = engine.format();
  std::printf("output (%s driver): %d Hz, %d channels\n", std::getenv("SDL_AUDIODRIVER"),
              format.rate, format.channels);

  // play() to the first samples handed over: an audio shorter than one device buffer is
  // reported finished by the very callback that copies it.
  auto blip = std::make_shared<lumara::ItemAudio>();
  blip->format = format;
  blip->samples.assign(static_cast<std::size_t>(format.channels) * 256, 0.25f);
  std::vector<double> latencies;
  for (int i = 0; i < 60; ++i) {
    const auto start = Clock::now();
    engine.play(blip);
    signals.wait_finished(i + 1);
    latencies.push_back(seconds_since(start) * 1000.0);
    usleep(3'000 + static_cast<useconds_t>(i % 7) * 1'700);  // spread over the buffer period
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("play() to first samples at the device: median %.1f ms, 95th %.1f ms, max %.1f ms\n",
              median(latencies), latencies[latencies.size() * 95 / 100], latencies.back());

  // CPU while playing a minute of audio, measured over `play_seconds`.
  engine.prepare("bench/1:1", {long_mono, 0, std::nullopt});
  {
    std::unique_lock lock(signals.mutex);
    signals.changed.wait(lock, [&] { return !signals.decoded.empty(); });
  }
  auto audio = signals.decoded.front();
  if (!audio) return 1;
  engine.play(*audio);
  usleep(500'000);
  const double cpu_start = cpu_seconds();
  const auto wall_start = Clock::now();
  usleep(static_cast<useconds_t>(play_seconds * 1e6));
  const double cpu = cpu_seconds() - cpu_start;
  const double wall = seconds_since(wall_start);
  std::printf("CPU while playing: %.2f%% of one core (%.3f s over %.1f s)\n", 100.0 * cpu / wall,
              cpu, wall);
  engine.silence();

  // Cold: a queue's first ayah that nothing prepared, a 10 s span of the minute's file,
  // from the request to decoded audio; its first samples follow play() as above.
  std::vector<double> decodes;
  for (std::uint32_t i = 0; i < 5; ++i) {
    const std::size_t before = signals.decoded.size();
    const auto start = Clock::now();
    engine.prepare("bench/cold", {long_mono, 10'000 * i, 10'000 * (i + 1)});
    std::unique_lock lock(signals.mutex);
    signals.changed.wait(lock, [&] { return signals.decoded.size() > before; });
    decodes.push_back(seconds_since(start) * 1000.0);
  }
  std::sort(decodes.begin(), decodes.end());
  std::printf(
      "cold (10 s ayah not prepared): decoded in median %.1f ms, first samples about "
      "%.1f ms after the request\n",
      median(decodes), median(decodes) + median(latencies));
  fs::remove_all(dir);
  return 0;
}
