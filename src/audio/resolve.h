// Where an ayah's sound lies on disk: the file and the time span within it, for both kinds
// of reciter. Used by the player and by the audio access commands.
//
// Threads: plain file reads (the timing file); any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "audio/catalogue.h"
#include "core/error.h"

namespace lumara {

// A queue item or an ayah place: an intro stands for the basmalah recited before ayah 1
// and sounds as the reciter's 1:1, whatever its own surah and ayah.
struct QueueItem {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  bool intro = false;
  bool operator==(const QueueItem&) const = default;
};

struct AyahSpan {
  std::filesystem::path path;
  std::uint32_t start_ms = 0;
  std::optional<std::uint32_t> end_ms;  // none: to the end of the file
};

// Per-ayah: the ayah's own file, whole ("not_downloaded" "{s}:{a}" when missing or empty).
// Per-surah: the surah's file and the ayah's timed span, ayah 1 from 100 ms earlier (not
// below 0), the surah's last ayah to 400 ms later but not past the file's duration when
// known and never before start + 1 ms; "not_downloaded" without valid timing or file,
// "no_timing" "{s}" for an untimed surah. Places outside the Qur'an: "invalid" "bad ayah".
Result<AyahSpan> resolve_item(const Reciter& reciter, const std::filesystem::path& audio_dir,
                              const QueueItem& item);

}  // namespace lumara
