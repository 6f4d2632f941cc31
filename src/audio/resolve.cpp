#include "audio/resolve.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "audio/mp3_frames.h"

namespace lumara {

namespace fs = std::filesystem;

namespace {

// Ayah 1 starts this much earlier, so that its first sound is not cut.
constexpr std::uint32_t kFirstAyahLeadMs = 100;
// The last ayah of a surah runs this much longer, for the reciter's fading breath.
constexpr std::uint32_t kLastAyahTailMs = 400;

// Like the reciter list, a symbolic link does not count as a file on disk.
bool nonempty_file(const fs::path& path) {
  return regular_size(path) > 0;
}

CoreError not_downloaded(std::uint16_t surah, std::uint16_t ayah) {
  return CoreError::coded(ErrorCode::NotDownloaded,
                          std::to_string(surah) + ":" + std::to_string(ayah));
}

// The file's length from its frames; none when they cannot be read, and the decoder
// then stops at the end of the stream by itself.
std::optional<std::uint64_t> duration_of(const fs::path& file) {
  auto mp3 = Mp3File::open(file);
  if (!mp3) return std::nullopt;
  auto duration = mp3->duration_ms();
  if (!duration) return std::nullopt;
  return *duration;
}

}  // namespace

ItemResolver::ItemResolver(const Reciter& reciter, fs::path audio_dir)
    : reciter_(reciter), folder_(reciter_dir(audio_dir, reciter.id)) {}

Result<AyahSpan> ItemResolver::resolve(const QueueItem& item) {
  const std::uint16_t surah = item.intro ? 1 : item.surah;
  const std::uint16_t ayah = item.intro ? 1 : item.ayah;
  auto counts = surah_ayah_counts();
  if (!counts) return fail(counts.error());
  if (surah < 1 || surah > counts->size() || ayah < 1 || ayah > (*counts)[surah - 1]) {
    return fail(CoreError::invalid("bad ayah"));
  }

  if (reciter_.per_ayah()) {
    const fs::path file = folder_ / ayah_file_name(surah, ayah);
    if (!nonempty_file(file)) return fail(not_downloaded(surah, ayah));
    return AyahSpan{file, 0, std::nullopt};
  }

  if (!timing_loaded_) {
    timing_ = load_timing(folder_, std::get<PerSurah>(reciter_.source).read, *counts);
    timing_loaded_ = true;
  }
  if (!timing_) return fail(not_downloaded(surah, ayah));
  const TimingList& list = timing_->surahs[surah - 1];
  if (list.size() < ayah) {
    return fail(CoreError::coded(ErrorCode::NoTiming, std::to_string(surah)));
  }
  const fs::path file = folder_ / surah_file_name(surah);
  if (!nonempty_file(file)) return fail(not_downloaded(surah, ayah));

  auto [start, end] = list[ayah - 1];
  if (ayah == 1) start = start > kFirstAyahLeadMs ? start - kFirstAyahLeadMs : 0;
  if (ayah == list.size()) {
    auto known = durations_.find(surah);
    if (known == durations_.end()) known = durations_.emplace(surah, duration_of(file)).first;
    std::uint64_t tail = std::uint64_t{end} + kLastAyahTailMs;
    if (known->second) tail = std::min(tail, *known->second);
    tail = std::max<std::uint64_t>(tail, std::uint64_t{start} + 1);
    end = static_cast<std::uint32_t>(std::min<std::uint64_t>(tail, UINT32_MAX));
  }
  return AyahSpan{file, start, end};
}

Result<AyahSpan> resolve_item(const Reciter& reciter, const fs::path& audio_dir,
                              const QueueItem& item) {
  return ItemResolver(reciter, audio_dir).resolve(item);
}

}  // namespace lumara
