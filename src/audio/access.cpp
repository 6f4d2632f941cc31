/*
 * Answers the window's direct questions about stored recitations. Each call first looks the id up
 * in the catalogue. resolve_item or ItemResolver then turns a surah and ayah into an AyahSpan: a
 * file path and, for a surah file, a millisecond window. ayah_location turns a span into JSON, and
 * audio_bytes reads either a whole file or the MP3 frames covering the window. remove_reciter
 * deletes a reciter's folder before its `sources` row.
 */
#include "audio/access.h"

#include <fstream>
#include <system_error>

#include "audio/catalogue.h"
#include "audio/mp3_frames.h"

namespace lumara {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The TooLarge error carries the offending byte count as its detail, e.g. "20000000 bytes".
CoreError too_large(std::uint64_t bytes) {
  return CoreError::coded(ErrorCode::TooLarge, std::to_string(bytes) + " bytes");
}

// The size is checked against kMaxAudioBytes before any buffer is allocated. A read shorter than
// that size, as when the file shrinks meanwhile, fails instead of returning zero-filled bytes.
Result<std::string> whole_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return fail(CoreError::io(path.string() + ": " + ec.message()));
  if (size > kMaxAudioBytes) return fail(too_large(size));
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (!in || static_cast<std::uint64_t>(in.gcount()) != size) {
    return fail(CoreError::io(path.string() + ": read failed"));
  }
  return bytes;
}

}  // namespace

Json ayah_location(const AyahSpan& span) {
  Json location;
  location["path"] = span.path.string();
  // A span with an end is a window inside a surah file. Without one, the whole file is the ayah,
  // so both bounds are null.
  if (span.end_ms) {
    location["start"] = span.start_ms;
    location["end"] = *span.end_ms;
  } else {
    location["start"] = nullptr;
    location["end"] = nullptr;
  }
  return location;
}

Result<Json> audio_paths(const fs::path& audio_dir, const std::string& id,
                         const std::vector<QueueItem>& places) {
  auto reciter = known_reciter(id);
  if (!reciter) return fail(reciter.error());
  // The length limit is checked before any place is resolved, so an oversized queue costs no file
  // lookups.
  if (places.size() > kMaxAudioPlaces) return fail(CoreError::invalid("queue too long"));
  Json out = Json::array();
  ItemResolver resolver(**reciter, audio_dir);
  for (const QueueItem& place : places) {
    auto span = resolver.resolve(place);
    // A place that cannot be resolved becomes null in its slot, so the output stays aligned with
    // `places`, index for index.
    out.push_back(span ? ayah_location(*span) : Json(nullptr));
  }
  return out;
}

Result<Json> audio_window(const fs::path& audio_dir, const std::string& id, std::uint16_t surah,
                          std::uint16_t ayah) {
  auto reciter = known_reciter(id);
  if (!reciter) return fail(reciter.error());
  auto span = resolve_item(**reciter, audio_dir, {surah, ayah, false});
  if (!span) return fail(span.error());
  return ayah_location(*span);
}

Result<std::string> audio_bytes(const fs::path& audio_dir, const std::string& id,
                                std::uint16_t surah, std::uint16_t ayah) {
  auto reciter = known_reciter(id);
  if (!reciter) return fail(reciter.error());
  auto span = resolve_item(**reciter, audio_dir, {surah, ayah, false});
  if (!span) return fail(span.error());
  if (!span->end_ms) return whole_file(span->path);

  auto file = Mp3File::open(span->path);
  if (!file) return fail(file.error());
  auto range = file->span_bytes(span->start_ms, *span->end_ms);
  if (!range) return fail(range.error());
  // The byte range is measured before reading, so a window of more than 16 MiB fails without being
  // loaded.
  if (range->to - range->from > kMaxAudioBytes) return fail(too_large(range->to - range->from));
  return file->read(range->from, range->to);
}

Result<void> remove_reciter(const AudioJobs& jobs, DbState& db, const fs::path& audio_dir,
                            const std::string& id) {
  auto reciter = known_reciter(id);
  if (!reciter) return fail(reciter.error());
  if (jobs.is_running(id)) return fail(CoreError::coded(ErrorCode::StopDownloadFirst, ""));

  const fs::path folder = reciter_dir(audio_dir, id);
  std::error_code ec;
  // symlink_status examines the folder entry itself without following a link. A missing folder is
  // not an error; only the row is then left to delete.
  const auto status = fs::symlink_status(folder, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail(CoreError::io(folder.string() + ": " + ec.message()));
  }
  if (fs::exists(status)) {
    fs::remove_all(folder, ec);
    if (ec) return fail(CoreError::io(folder.string() + ": " + ec.message()));
  }

  // If the folder could not be removed, the function has already returned, so the row stays with
  // the files. If this row deletion fails, the folder is already gone.
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  return (*conn)->run("DELETE FROM sources WHERE id = ?1", recitation_source_id(id));
}

}  // namespace lumara
