// Sound fixtures of the playback tests: 16-bit WAV files written here, MP3s encoded from
// them by the `lame` program (which writes the LAME header a gapless decoder needs), and
// `lame --decode` as an independent decoder to compare with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace lumara::test {

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, in [-1, 1)
};

inline std::filesystem::path scratch_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("lumara-playback-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A tone per channel (`hz[c]`), `frames` long, faded in and out over 8 ms.
inline void write_tone_wav(const std::filesystem::path& path, int rate,
                           const std::vector<double>& hz, std::uint32_t frames) {
  const auto channels = static_cast<std::uint32_t>(hz.size());
  const std::uint32_t bytes = frames * channels * 2;
  std::string out = "RIFF";
  put_le(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);
  put_le(out, channels, 2);
  put_le(out, static_cast<std::uint32_t>(rate), 4);
  put_le(out, static_cast<std::uint32_t>(rate) * channels * 2, 4);
  put_le(out, channels * 2, 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, bytes, 4);
  const double fade = rate * 0.008;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = i;
    const double envelope = std::min({1.0, (t + 1.0) / fade, (frames - t) / fade});
    for (double f : hz) {
      const double value =
          0.3 * 32767.0 * envelope * std::sin(2.0 * std::numbers::pi * f * t / rate);
      put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
  }
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

inline std::uint32_t le(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

inline Wav read_wav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Wav wav;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = le(bytes, at + 4, 4);
    if (id == "fmt ") {
      wav.channels = static_cast<int>(le(bytes, at + 10, 2));
      wav.rate = static_cast<int>(le(bytes, at + 12, 4));
    } else if (id == "data") {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      for (std::size_t i = at + 8; i + 2 <= end; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(le(bytes, i, 2)) / 32768.0f);
      }
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

inline void run_or_fail(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// Encodes `wav` at a constant bitrate: 64 kbit/s mono (as per-ayah recitations are), 128
// kbit/s stereo (below that lame would lower a 44.1 kHz file's rate).
inline std::filesystem::path encode_mp3(const std::filesystem::path& wav, bool mono) {
  auto mp3 = wav;
  mp3.replace_extension(".mp3");
  run_or_fail(std::string("lame --quiet -q 9 --cbr ") + (mono ? "-b 64 -m m" : "-b 128 -m j") +
              " '" + wav.string() + "' '" + mp3.string() + "'");
  return mp3;
}

// Decoded by lame's own decoder, which removes the encoder delay and padding too.
inline Wav lame_decode(const std::filesystem::path& mp3) {
  auto wav = mp3;
  wav.replace_extension(".decoded.wav");
  run_or_fail("lame --quiet --decode '" + mp3.string() + "' '" + wav.string() + "'");
  return read_wav(wav);
}

}  // namespace lumara::test
