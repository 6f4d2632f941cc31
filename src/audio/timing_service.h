// Ayah timing from the per-surah host's timing service, and the timing index that
// offers corrected lists for particular surah files (identified by their digest).
//
// Threads: the fetching functions block for their requests; download jobs call them from
// their lanes and the start-up refresh from its own thread. The parsers are pure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/jobs.h"
#include "audio/timing.h"
#include "core/error.h"
#include "http/fetch.h"

namespace lumara {

inline constexpr std::string_view kTimingIndexFile = "timing-index.json";

// The service's answer for one surah: an array of {ayah, start_time, end_time}; a first
// element with ayah 0 (the lead-in) is dropped; empty means untimed; otherwise ayat must
// run 1, 2, 3, ... up to `ayat` and the times pass the timing checks. Anything else fails
// with "bad_timing" and `url` as detail.
Result<TimingList> parse_service_list(std::string_view body, std::uint16_t ayat,
                                      const std::string& url);

// Fetches and checks the list of one surah under the retry policy.
Result<TimingList> fetch_surah_timing(const HttpClient& client, std::uint16_t surah,
                                      std::uint16_t read, std::uint16_t ayat,
                                      const JobLinks& links);

// A record built from the service's 114 lists: origin "read {read}", no digests, no index.
Timing timing_from_service(std::uint16_t read, std::vector<TimingList> lists);

struct TimingIndexEntry {
  std::uint16_t read = 0;
  std::uint16_t surah = 0;
  std::string sha256;  // 64 hexadecimal digits, either case
  std::string timing;  // file name of the override list under the index's base address
};
struct TimingIndex {
  std::string updated;
  std::vector<TimingIndexEntry> entries;
};

// Keeps only usable entries: source "mp3quran", surah 1..114, a 64-digit hexadecimal
// digest and a plain file name (1-64 of A-Z a-z 0-9 . _ -, not starting with ".").
std::optional<TimingIndex> parse_timing_index(std::string_view body);

// base/index.json with a 20 s client and a 256 KiB cap, no retries; one that parses is
// kept as "timing-index.json" in `audio_dir` (through a ".part" file). Without an index
// address, or on any failure, nullopt.
std::optional<TimingIndex> fetch_index(const HttpClient& client,
                                       const std::filesystem::path& audio_dir);
// The kept copy, or nullopt when missing, above 256 KiB or unparsable.
std::optional<TimingIndex> cached_index(const std::filesystem::path& audio_dir);

// Digests the surah files that lack one, then puts in force the override of every surah
// whose file the index names (fetched again when the index's stamp changed or the
// override is not the one in force). Failures leave a surah as it was; the service's
// lists are never changed. The caller writes the record.
Timing apply_index(const HttpClient& client, const std::filesystem::path& folder, Timing timing,
                   std::span<const std::uint16_t> ayah_counts, const TimingIndex& index);

// Once at an interactive start: when the kept index is missing or older than a day,
// fetch it and bring every per-surah reciter's timing up to it, except the reciter whose
// download runs. Errors are ignored.
void refresh_index_at_start(const std::filesystem::path& audio_dir, AudioJobs& jobs);

// [start, end] of an ayah (1-based) in the list in force; "no_timing" with the surah as
// detail when the surah is untimed or the place does not exist.
Result<std::array<std::uint32_t, 2>> ayah_span(const Timing& timing, std::uint16_t surah,
                                               std::uint16_t ayah);

}  // namespace lumara
