// Where an ayah's sound lies on disk: the file and the time span within it, for both kinds
// of reciter. Used by the player and by the audio access commands.
//
// Threads: plain file reads (the timing file, the head of a surah file); any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "audio/catalogue.h"
#include "audio/timing.h"
#include "core/bridge.h"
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

// A place as a command argument: {surah, ayah, intro} (intro may be left out), or the
// short form [surah, ayah]. Numbers are unsigned 16-bit; their range is checked later.
template <>
struct Decode<QueueItem> {
  static constexpr const char* expected = "an ayah place {surah, ayah, intro} or [surah, ayah]";
  static std::optional<QueueItem> from(const Json& value) {
    QueueItem item;
    std::optional<std::uint16_t> surah;
    std::optional<std::uint16_t> ayah;
    if (value.is_array() && value.size() == 2) {
      surah = Decode<std::uint16_t>::from(value[0]);
      ayah = Decode<std::uint16_t>::from(value[1]);
    } else if (value.is_object()) {
      if (auto found = value.find("surah"); found != value.end()) {
        surah = Decode<std::uint16_t>::from(*found);
      }
      if (auto found = value.find("ayah"); found != value.end()) {
        ayah = Decode<std::uint16_t>::from(*found);
      }
      if (auto found = value.find("intro"); found != value.end() && !found->is_null()) {
        auto intro = Decode<bool>::from(*found);
        if (!intro) return std::nullopt;
        item.intro = *intro;
      }
    }
    if (!surah || !ayah) return std::nullopt;
    item.surah = *surah;
    item.ayah = *ayah;
    return item;
  }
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

// resolve_item for many items of one reciter: the timing file is read once, and each
// surah file's duration once, however many items ask. Lives for one batch of items
// (files may change between batches).
class ItemResolver {
 public:
  ItemResolver(const Reciter& reciter, std::filesystem::path audio_dir);
  Result<AyahSpan> resolve(const QueueItem& item);

 private:
  const Reciter& reciter_;
  std::filesystem::path folder_;
  bool timing_loaded_ = false;
  std::optional<Timing> timing_;
  std::map<std::uint16_t, std::optional<std::uint64_t>> durations_;  // by surah
};

}  // namespace lumara
