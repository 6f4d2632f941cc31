// The stand-in's recitation: sine tones encoded as constant-bitrate MP3 (mono,
// 22,050 Hz) by the `lame` program, which writes its Xing/LAME header (frame count,
// encoder delay and padding) so that a gapless decoder gets back exactly the samples
// synthesised here. Files are kept in a cache folder under names that carry every
// parameter, written to a temporary name and renamed, so that several processes may
// share one folder.
//
// Threads: the functions are safe from any thread; they block while `lame` runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumara::testhost {

inline constexpr unsigned kSampleRate = 22'050;
// Ayat alternate between these two tones, odd ayat first, so that order is audible.
inline constexpr unsigned kOddAyahHz = 440;
inline constexpr unsigned kEvenAyahHz = 660;

// Bitrates (kbit/s) of MPEG-2 Layer III at 22,050 Hz whose frames are large enough for
// lame's Xing/LAME header: below 56 kbit/s lame leaves the header out, and a decoder
// can no longer remove the encoder delay and padding.
bool valid_bitrate(unsigned kbps);

// Samples of one ayah's tone for a tone length in milliseconds (at least 1).
std::uint64_t ayah_samples(std::uint64_t length_ms);

// [start, end] in milliseconds of each of `ayat` consecutive tones of `samples` each:
// the end of one is the start of the next, the last end is the length of the audio.
std::vector<std::pair<std::uint32_t, std::uint32_t>> tone_spans(unsigned ayat,
                                                                std::uint64_t samples);

struct ToneSpec {
  std::uint64_t samples_per_tone = 0;
  unsigned bitrate = 64;              // kbit/s
  std::vector<unsigned> frequencies;  // one tone per entry, in order
  std::string title;                  // an ID3v2 title; empty: no tag
  // Variable bitrate at this lame quality (0 best .. 9), instead of `bitrate`.
  std::optional<unsigned> vbr_quality;
};

// The MP3 of the tones of `spec`, from `cache` under `name` when it is there, else
// made and stored there. Throws std::runtime_error when it cannot be made.
std::string tone_mp3(const std::filesystem::path& cache, const std::string& name,
                     const ToneSpec& spec);

}  // namespace lumara::testhost
