// What the window may ask of the stored recitations directly, beside the core's own
// player: where ayat lie on disk, one ayah's audio as an MP3 stream, and the removal of
// a reciter's files.
//
// Threads: audio_paths, audio_window and audio_bytes read files and run wherever their
// command runs (the main loop); remove_reciter deletes a folder and takes the Db lock,
// so it runs on a worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/jobs.h"
#include "audio/resolve.h"
#include "core/db.h"
#include "core/error.h"

namespace lumara {

inline constexpr std::size_t kMaxAudioPlaces = 20'000;
inline constexpr std::uint64_t kMaxAudioBytes = 16'777'216;

// {path, start, end} of a resolved ayah; start and end are null for a whole file.
nlohmann::ordered_json ayah_location(const AyahSpan& span);

// One location per place, in order, null where the place cannot be played from disk
// (not downloaded, untimed, outside the Qur'an). "unknown_reciter" (detail: the id);
// more than 20,000 places: "invalid" "queue too long".
Result<nlohmann::ordered_json> audio_paths(const std::filesystem::path& audio_dir,
                                           const std::string& id,
                                           const std::vector<QueueItem>& places);

// The location of one ayah: "unknown_reciter", "invalid" "bad ayah", or what
// resolve_item answers ("not_downloaded", "no_timing").
Result<nlohmann::ordered_json> audio_window(const std::filesystem::path& audio_dir,
                                            const std::string& id, std::uint16_t surah,
                                            std::uint16_t ayah);

// The MP3 bytes of one ayah: a per-ayah file whole, or the whole frames of a surah file
// that decode to the ayah's span. Besides the errors of audio_window: "too_large" above
// 16 MiB, "io" when the file cannot be read, "not_mp3" when its frames cannot be found.
Result<std::string> audio_bytes(const std::filesystem::path& audio_dir, const std::string& id,
                                std::uint16_t surah, std::uint16_t ayah);

// Deletes the reciter's folder and its `sources` row: "unknown_reciter";
// "stop_download_first" while its own download runs (nothing is touched); "io" when
// the folder cannot be deleted; "database" when the row cannot.
Result<void> remove_reciter(const AudioJobs& jobs, DbState& db,
                            const std::filesystem::path& audio_dir, const std::string& id);

}  // namespace lumara
