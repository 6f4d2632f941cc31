#include "core/sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/translation_sources.h"
#include "util/sha256.h"
#include "util/time.h"

namespace lumara {
namespace {

std::vector<BundleSource> build_table() {
  std::vector<BundleSource> table;
  table.push_back({kTextSource, "tanzil-uthmani.txt", "cc-by-3.0-tanzil", "https://tanzil.net/",
                   "https://tanzil.net/download/",
                   "f64fe7657dbe2e185e9995e14f7a67ee6cf1a30773f39184883d7a763d70fb19"});
  table.push_back(
      {kTajweedSource, "tajweed-dunvel-hafs.json", "cc-by-4.0-dunvel",
       "https://github.com/cpfair/quran-tajweed",
       "https://github.com/cpfair/quran-tajweed/tree/496f71cd191da00fa2a37ded79dbbddb033bb0ad",
       "1ba0d8e60c931977ea8d9b1133f5341b6f6906ffeb213922e4ad0b0f21507d7f"});
  for (const auto& translation : translation_sources()) {
    table.push_back({translation.source_id, "translations.zip", translation.licence,
                     translation.attribution_url, translation.source_url, std::nullopt});
  }
  table.push_back({kMushafSource, "mushaf-kfgqpc-v4.zip", "kfgqpc",
                   "https://github.com/alheekmahlib/quran_library",
                   "https://github.com/alheekmahlib/quran_library/archive/"
                   "289c74ddc3bf796fc0449897373b9d8fdde75db5.zip",
                   "c58177c67631da67f537777c8179e73e536030d1570dcf2cf069381d1f22cf2a"});
  return table;
}

}  // namespace

std::span<const BundleSource> bundle_sources() {
  static const std::vector<BundleSource> table = build_table();
  return table;
}

const BundleSource& simple_text_source() {
  static const BundleSource source{
      "tanzil-simple-clean",
      "tanzil-simple-clean.txt",
      "cc-by-3.0-tanzil",
      "https://tanzil.net/",
      "https://tanzil.net/download/",
      "fff7612f40913908d9125e0a1095d75b8330858d672bd77e33ba53ab2ba95586"};
  return source;
}

const BundleSource& bundle_source(std::string_view id) {
  for (const auto& source : bundle_sources()) {
    if (source.id == id) return source;
  }
  throw std::logic_error("no bundle source " + std::string(id));
}

Result<BundleFile> read_bundle_file(const AppPaths& paths, const BundleSource& source) {
  const auto path = paths.bundle_dir / source.file;
  auto missing = [&path](int error) {
    return fail(CoreError::coded(ErrorCode::BundleMissing,
                                 path.string() + " (" + std::strerror(error) + ")"));
  };
  // Plain descriptors rather than a stream: a read error must surface as an error (a
  // stream would end the copy quietly or throw), and a folder in the file's place must
  // not pass for an empty file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return missing(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return missing(errno);
  if (S_ISDIR(info.st_mode)) return missing(EISDIR);

  BundleFile file;
  if (S_ISREG(info.st_mode)) file.bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return missing(errno);
    }
    if (got == 0) break;
    file.bytes.insert(file.bytes.end(), chunk, chunk + got);
  }
  file.sha256 = sha256_hex(file.bytes);
  if (source.sha256 && *source.sha256 != file.sha256) {
    return fail(CoreError::coded(ErrorCode::BundleMismatch,
                                 std::string(source.file) + " (SHA-256 " + file.sha256 + ")"));
  }
  return file;
}

Result<std::optional<std::string>> stored_digest(Connection& db, std::string_view id) {
  auto stmt = db.prepare("SELECT sha256 FROM sources WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(id); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  return stmt->text_or_null(0);
}

Result<bool> source_exists(Connection& db, std::string_view id) {
  auto stmt = db.prepare("SELECT count(*) FROM sources WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(id); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  auto count = stmt->integer(0);
  if (!count) return fail(count.error());
  return *count > 0;
}

Result<void> write_source(Connection& db, const BundleSource& source, std::string_view sha256,
                          std::string_view version) {
  auto stmt = db.prepare(
      "INSERT OR REPLACE INTO sources (id, name, licence, attribution, attribution_url, "
      "source_url, sha256, version, imported_at) VALUES (?1, '', ?2, '', ?3, ?4, ?5, ?6, ?7)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(source.id, source.licence, source.attribution_url,
                                  source.source_url, sha256, version, utc_now_rfc3339());
      !bound)
    return fail(bound.error());
  return stmt->run();
}

void emit_progress(const Events& events, std::string_view source, std::string_view step) {
  nlohmann::ordered_json payload;
  payload["source"] = std::string(source);
  payload["phase"] = step == "done" ? "done" : "import";
  payload["step"] = std::string(step);
  events.emit(kSetupProgress, payload);
}

}  // namespace lumara
