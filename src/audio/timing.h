// The timing record of a per-surah reciter, kept as "timing.json" in its folder: for
// each surah the [start, end] milliseconds of every ayah within the surah's file.
//
// Threads: pure functions and plain file access; any thread. Callers make sure that no
// two writers work on one folder at once (the download job owns its reciter's folder).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace lumara {

// One [start, end] pair per ayah of a surah, in order; empty when the surah is untimed.
using TimingList = std::vector<std::array<std::uint32_t, 2>>;

struct Timing {
  std::uint16_t read = 0;           // the recitation's number at the timing service
  std::vector<TimingList> surahs;   // 114 lists in force
  std::vector<TimingList> host;     // 114 lists as the service gave them
  std::vector<std::string> origin;  // 114: "read {}" or "override:{8 hex}"
  std::vector<std::string> sha256;  // 114: digest of the surah file, or empty
  std::string index;                // `updated` stamp of the last index applied
};

inline constexpr std::string_view kTimingFile = "timing.json";
inline constexpr std::uintmax_t kTimingFileLimit = 1'048'576;
inline constexpr std::uint32_t kTimingMaxMs = 21'600'000;  // six hours

// A list fits a surah of `ayat` ayat: exactly that many pairs, start < end <= six hours,
// starts and ends strictly increasing. (An empty list is judged by the caller.)
bool timing_list_fits(const TimingList& list, std::uint16_t ayat);

// Parses the record (an object with read, surahs, host, origin, sha256, index, or the
// same six values as an array) and checks it against the expected `read` and the ayah
// counts of the 114 surahs. Anything that does not parse or check gives nullopt.
std::optional<Timing> parse_timing(std::string_view json, std::uint16_t read,
                                   std::span<const std::uint16_t> ayah_counts);

// "timing.json" of `folder`; missing, larger than 1 MiB or invalid gives nullopt.
std::optional<Timing> load_timing(const std::filesystem::path& folder, std::uint16_t read,
                                  std::span<const std::uint16_t> ayah_counts);

// The record as one JSON object, keys in declared order, lists as [[start,end],…].
std::string timing_json(const Timing& timing);

// Writes "timing.json" through "timing.part" and a rename. Failures are "io".
Result<void> write_timing(const std::filesystem::path& folder, const Timing& timing);

// Writes `bytes` to the final name with its extension replaced by "part", then renames
// it over the final file, so that a reader never sees half a file. Failures are "io".
Result<void> write_through_part(const std::filesystem::path& final_path, std::string_view bytes);

}  // namespace lumara
