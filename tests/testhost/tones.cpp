/*
 * Synthesises sine tones as 16-bit mono PCM at kSampleRate, writes them to a scratch WAV file
 * beside the cache entry, encodes it with the `lame` program and renames the resulting MP3 into
 * the cache under the caller's name. tone_mp3 drives the whole path: it checks the spec, returns
 * the cached file when its bytes look like MP3, and otherwise builds the WAV with wav_of, spawns
 * lame through run, checks the output and renames it into place. Scratch names carry the process
 * id and a process-wide atomic counter, so concurrent callers never share a temporary file.
 * ayah_samples and tone_spans convert between milliseconds and sample counts, rounding to nearest.
 */
#include "tones.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lumara::testhost {
namespace fs = std::filesystem;

namespace {

// Only these bitrates pass valid_bitrate, and constant-bitrate encoding is refused for any other
// value.
constexpr std::array<unsigned, 8> kTaggedBitrates = {56, 64, 80, 96, 112, 128, 144, 160};
// Each tone fades in and out over 8 ms, so that the boundaries click neither.
constexpr double kFadeSeconds = 0.008;
// The peak is 30% of full 16-bit scale, so that a rounded sample always fits in int16.
constexpr double kAmplitude = 0.3 * 32767.0;

// Appends the low `bytes` bytes of value, least significant first, as RIFF needs; for example 16
// with bytes 2 gives 0x10 0x00.
void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit mono WAV file of the tones.
std::string wav_of(const ToneSpec& spec) {
  const std::uint64_t total = spec.samples_per_tone * spec.frequencies.size();
  // Two bytes per sample; the cap keeps both the data size and the RIFF size (36 + data_bytes)
  // within 32 bits.
  if (total * 2 > 0xFFFF'FF00ull) throw std::runtime_error("tones too long for one WAV file");
  const auto data_bytes = static_cast<std::uint32_t>(total * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow
  // plus the data.
  put_le(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, kSampleRate, 4);
  // Byte rate is sample rate × 2 bytes per mono 16-bit sample; block align 2 and 16 bits per
  // sample follow.
  put_le(out, kSampleRate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, data_bytes, 4);
  // 22,050 × 0.008 gives a fade of 176.4 samples.
  const auto fade = static_cast<double>(kSampleRate) * kFadeSeconds;
  const auto n = static_cast<double>(spec.samples_per_tone);
  for (unsigned frequency : spec.frequencies) {
    const double step = 2.0 * std::numbers::pi * frequency / kSampleRate;
    for (std::uint64_t i = 0; i < spec.samples_per_tone; ++i) {
      const auto t = static_cast<double>(i);
      // A linear ramp from both ends clamped at 1: t = 0 and t = n − 1 both get 1/176.4. A tone
      // shorter than two fades never reaches full amplitude. Because t restarts for each tone,
      // each tone's phase starts at zero.
      const double envelope = std::min({1.0, (t + 1.0) / fade, (n - t) / fade});
      const auto sample =
          static_cast<std::int16_t>(std::lround(kAmplitude * envelope * std::sin(step * t)));
      // The unsigned cast keeps the two's-complement bits for little-endian output.
      put_le(out, static_cast<std::uint16_t>(sample), 2);
    }
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string, which looks_like_mp3 rejects, so tone_mp3
  // treats it as not cached.
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close flushes, so a failed write or flush shows in the stream state checked here.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Accepts a leading ID3 tag or an MPEG frame sync (0xFF, then a byte with its top three bits set).
// Fewer than 4 bytes never count.
bool looks_like_mp3(const std::string& bytes) {
  if (bytes.size() < 4) return false;
  if (bytes.compare(0, 3, "ID3") == 0) return true;
  return static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) >= 0xE0;
}

// Runs a program with its arguments (no shell), its output discarded; its exit status.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv points into the strings of args, so args must outlive the spawn.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three standard streams go to /dev/null, so lame's output never mixes with the test's.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts with no signal blocked, whatever the calling thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error(args[0] + ": " + std::strerror(spawned) +
                             " (is the lame package installed?)");
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure throws.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  // Death by a signal maps to 128 + its number, so it is nonzero like any failed exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A name beside `path` that no other thread or process uses at the same time.
fs::path scratch_beside(const fs::path& path, const char* extension) {
  // The counter is shared by all threads, and with the pid it makes each name unique, e.g.
  // "x.mp3.4321.0.wav".
  static std::atomic<unsigned> counter{0};
  return path.parent_path() / (path.filename().string() + "." + std::to_string(getpid()) + "." +
                               std::to_string(counter++) + extension);
}

}  // namespace

bool valid_bitrate(unsigned kbps) {
  return std::ranges::find(kTaggedBitrates, kbps) != kTaggedBitrates.end();
}

std::uint64_t ayah_samples(std::uint64_t length_ms) {
  // Rounds to nearest: 1000 ms gives 22,050 samples, 1 ms gives (22,050 + 500) / 1000 = 22, and 0
  // ms is raised to 1.
  return std::max<std::uint64_t>(1, (length_ms * kSampleRate + 500) / 1000);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tone_spans(unsigned ayat,
                                                                std::uint64_t samples) {
  auto at = [&](std::uint64_t k) {
    // Boundary k lies at k × samples, in ms rounded to nearest; with 22,050 samples, k = 2 gives
    // 2000. Each end equals the next start because both come from this one function.
    return static_cast<std::uint32_t>((k * samples * 1000 + kSampleRate / 2) / kSampleRate);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  spans.reserve(ayat);
  for (unsigned k = 0; k < ayat; ++k) spans.emplace_back(at(k), at(k + 1));
  return spans;
}

std::string tone_mp3(const fs::path& cache, const std::string& name, const ToneSpec& spec) {
  if (spec.frequencies.empty() || spec.samples_per_tone == 0) {
    throw std::runtime_error("no tones to encode");
  }
  // VBR ignores bitrate, so only constant-bitrate requests check it.
  if (!spec.vbr_quality && !valid_bitrate(spec.bitrate)) {
    throw std::runtime_error("bitrate " + std::to_string(spec.bitrate) +
                             " kbit/s: use 56, 64, 80, 96, 112, 128, 144 or 160");
  }
  const fs::path final_path = cache / name;
  // A cache hit returns without touching the folder.
  if (auto cached = read_file(final_path); looks_like_mp3(cached)) return cached;

  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) throw std::runtime_error("cannot create " + cache.string() + ": " + ec.message());
  const fs::path wav = scratch_beside(final_path, ".wav");
  const fs::path mp3 = scratch_beside(final_path, ".mp3");
  // Removes both scratch files on every return or throw after this point; after a successful
  // rename the MP3 is gone and its removal error is ignored.
  struct Cleanup {
    fs::path a, b;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove(a, ignored);
      fs::remove(b, ignored);
    }
  } cleanup{wav, mp3};

  write_file(wav, wav_of(spec));
  // Mono (-m m) at lame's fastest quality setting.
  std::vector<std::string> args = {"lame", "--quiet", "--nohist", "-q", "9", "-m", "m"};
  if (spec.vbr_quality) {
    args.insert(args.end(), {"-V", std::to_string(*spec.vbr_quality)});
  } else {
    args.insert(args.end(), {"--cbr", "-b", std::to_string(spec.bitrate)});
  }
  if (!spec.title.empty()) {
    args.insert(args.end(), {"--id3v2-only", "--tt", spec.title});
  }
  args.insert(args.end(), {wav.string(), mp3.string()});
  if (const int status = run(args); status != 0) {
    throw std::runtime_error("lame failed with status " + std::to_string(status) + " making " +
                             name);
  }
  std::string bytes = read_file(mp3);
  if (!looks_like_mp3(bytes)) throw std::runtime_error("lame made no MP3 for " + name);
  // The rename stays in one folder, so on POSIX it replaces the entry atomically, and readers see
  // a whole file or none.
  fs::rename(mp3, final_path, ec);
  if (ec) throw std::runtime_error("cannot store " + final_path.string() + ": " + ec.message());
  return bytes;
}

}  // namespace lumara::testhost
