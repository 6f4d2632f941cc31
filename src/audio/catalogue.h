// The compiled-in catalogue of recitations, the naming of their files and addresses,
// and the reciter list that `status` reports: what each reciter has on disk.
//
// Threads: the catalogue is immutable and readable from any thread. reciters_on_disk and
// reciter_list run wherever `status` runs (the main loop), the second with the Db lock
// held by its caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/hosts.h"
#include "audio/jobs.h"
#include "core/db.h"
#include "core/error.h"

namespace lumara {

// One MP3 per ayah from the per-ayah host; `edition` is the host's name for it.
struct PerAyah {
  std::string edition;
};
// One MP3 per surah from the per-surah host. The host serves each recitation from its own
// server: `base` is that server, `path` the recitation's folder there, `read` its number
// at the timing service.
struct PerSurah {
  std::string base;
  std::string path;
  std::uint16_t read = 0;
};
using ReciterSource = std::variant<PerAyah, PerSurah>;

struct Reciter {
  std::string id;  // also the name of its folder under the audio folder
  std::string name;
  std::string style;               // "murattal" or "mujawwad"
  unsigned bitrate = 0;            // kbit/s
  std::uint64_t bytes = 0;         // approximate size of the whole recitation, for display
  std::vector<std::string> notes;  // note keys the window translates
  ReciterSource source;

  bool per_ayah() const { return std::holds_alternative<PerAyah>(source); }
  std::string_view kind() const { return per_ayah() ? "per_ayah" : "per_surah"; }
  const AudioHost& host() const { return per_ayah() ? per_ayah_host() : per_surah_host(); }
};

inline constexpr std::size_t kPerAyahReciters = 21;
inline constexpr std::size_t kPerSurahReciters = 9;
inline constexpr std::uint64_t kQuranAyat = 6236;

// The compiled-in catalogue table (tables/reciters.json of the data folder, read at build
// time): the hosts, the addresses behind them and the 30 recitations.
struct CatalogueTable {
  AudioHost per_ayah_host;
  AudioHost per_surah_host;
  std::string per_ayah_base;   // the per-ayah host's audio base address
  std::string timing_service;  // the per-surah host's timing service
  std::string timing_index;    // the timing index's base address; empty: none
  std::vector<Reciter> reciters;
};

// Reads and checks a table: both hosts, 21 per-ayah entries then 9 per-surah entries,
// unique ids that are safe folder names, known styles, one or two notes, https addresses.
// Keys it does not know (such as what could not be verified) are ignored.
Result<CatalogueTable> parse_catalogue_table(std::string_view json);
// The compiled-in table, read once. A table that fails its checks is a build fault: the
// program says so on standard error and aborts.
const CatalogueTable& catalogue_table();

// The 30 entries: the per-ayah ones first, then the per-surah ones.
std::span<const Reciter> reciter_catalogue();
// Exact match on `id`, or null.
const Reciter* find_reciter(std::string_view id);
// The same for commands: "unknown_reciter" with the id as detail when there is none.
Result<const Reciter*> known_reciter(const std::string& id);
std::filesystem::path reciter_dir(const std::filesystem::path& audio_dir, std::string_view id);

// The size of a regular file, or 0 for anything else (symbolic links are not followed).
std::uintmax_t regular_size(const std::filesystem::path& file);
// The sizes of the regular files directly in `folder`; 0 when it cannot be read.
std::uint64_t folder_bytes(const std::filesystem::path& folder);

// "002255.mp3" for 2:255 and "001.mp3" for surah 1.
std::string ayah_file_name(std::uint16_t surah, std::uint16_t ayah);
std::string surah_file_name(std::uint16_t surah);

// Addresses: per-ayah base/bitrate/edition/<global ayah>.mp3 and per-surah
// base/path/<surah>.mp3, from the base addresses in force (audio/hosts.h).
std::string ayah_url(const Reciter& reciter, std::uint16_t global_ayah);
std::string surah_url(const Reciter& reciter, std::uint16_t surah);
// base/bitrate/edition/ or base/path/, with the trailing slash.
std::string recitation_source_url(const Reciter& reciter);
// "128 kbps" or "mp3quran read 92".
std::string recitation_version(const Reciter& reciter);
// "audio-" + id: the `sources` row of a complete recitation.
std::string recitation_source_id(std::string_view id);

// Writes the `sources` row of a complete recitation (INSERT OR REPLACE), stamped with
// the local time. The caller holds the Db lock.
Result<void> write_recitation_source(Connection& db, const Reciter& reciter);

// Ayat per surah, surah 1 first (114 values), from the compiled-in surah table.
Result<std::span<const std::uint16_t>> surah_ayah_counts();

// What a reciter's folder holds. Unreadable folders and missing files count as empty.
struct ReciterFiles {
  std::uint64_t files = 0;    // ayat playable from disk
  std::uint64_t surahs = 0;   // per-surah: timed surah files on disk
  std::uint64_t untimed = 0;  // per-surah: ayat of surahs the timing leaves out
  std::uint64_t on_disk = 0;  // bytes of the regular files directly in the folder
  bool installed() const { return files > 0 && files + untimed >= kQuranAyat; }
};
ReciterFiles reciter_files(const Reciter& reciter, const std::filesystem::path& folder,
                           std::span<const std::uint16_t> ayah_counts);

// What each reciter of the catalogue has in its folder under `audio_dir`, in catalogue
// order. Walks the folders: call it without holding the Db lock.
Result<std::vector<ReciterFiles>> reciters_on_disk(const std::filesystem::path& audio_dir);

// The list reported by `status`, in catalogue order, from what reciters_on_disk found:
// each entry {id, name, style, bitrate, bytes, notes, kind, host, files, surahs, untimed,
// on_disk, installed, downloading}. An installed recitation without its `sources` row
// gets it written; a failure there fails the list. The caller holds the Db lock (that is
// `db`).
Result<nlohmann::ordered_json> reciter_list(Connection& db, AudioJobs& jobs,
                                            std::span<const ReciterFiles> on_disk);

}  // namespace lumara
