/*
 * Describes the files imported at setup and checks them. The fixed table lists each file with its
 * licence, links and expected SHA-256. read_bundle_file loads a file whole, and bundle_digest
 * hashes it in pieces and caches the digest in the meta table, keyed by the file's stat identity.
 * A cached digest is reused only while size, times, device and inode are unchanged. The remaining
 * functions read and write the sources rows and send setup progress events.
 */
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

// Table order: the text, the tajweed data, one entry per translation, then the mushaf archive.
// Every translation shares translations.zip and has no fixed digest, so its bytes are not
// compared.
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

// Built on first use and kept for the whole run, so the returned span stays valid.
std::span<const BundleSource> bundle_sources() {
  static const std::vector<BundleSource> table = build_table();
  return table;
}

// Kept out of bundle_sources, so bundle_source cannot find it by id.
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

// An unknown id is a programming error and throws instead of returning a Result.
const BundleSource& bundle_source(std::string_view id) {
  for (const auto& source : bundle_sources()) {
    if (source.id == id) return source;
  }
  throw std::logic_error("no bundle source " + std::string(id));
}

namespace {

// Closes the descriptor on every return path of its owner.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Every failure to open, stat or read a file is reported as BundleMissing, with the system's error
// text.
CoreError missing(const std::filesystem::path& path, int error) {
  return CoreError::coded(ErrorCode::BundleMissing,
                          path.string() + " (" + std::strerror(error) + ")");
}

CoreError mismatch(const BundleSource& source, const std::string& digest) {
  return CoreError::coded(ErrorCode::BundleMismatch,
                          std::string(source.file) + " (SHA-256 " + digest + ")");
}

// Opens a bundle file for reading. Plain descriptors rather than a stream: a read error
// must surface as an error (a stream would end the copy quietly or throw), and a folder
// in the file's place must not pass for an empty file.
Result<void> open_bundle_file(const std::filesystem::path& path, Descriptor& out,
                              struct stat& info) {
  out.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (out.fd < 0) return fail(missing(path, errno));
  if (::fstat(out.fd, &info) != 0) return fail(missing(path, errno));
  if (S_ISDIR(info.st_mode)) return fail(missing(path, EISDIR));
  return {};
}

// Reads the whole descriptor in pieces, handing each to `take`, and stops with EFBIG past
// kBundleFileLimit.
template <class Take>
Result<void> read_pieces(int fd, const std::filesystem::path& path, Take&& take) {
  // Reads 64 KiB at a time and retries a read cut short by a signal. The running total is checked
  // before `take`, so the piece that crosses kBundleFileLimit is never handed on.
  std::vector<std::uint8_t> chunk(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(missing(path, errno));
    }
    if (got == 0) return {};
    total += static_cast<std::uint64_t>(got);
    if (total > kBundleFileLimit) return fail(missing(path, EFBIG));
    take(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got)));
  }
}

// Size, change and modification times to the nanosecond, device and inode, joined with ':' and
// '.'. A rewrite, a touch or a replacement by rename changes at least one of them.
std::string identity_of(const struct stat& info) {
  return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + ":" + std::to_string(info.st_dev) + ":" +
         std::to_string(info.st_ino);
}

constexpr std::string_view kDigestGet = "SELECT value FROM meta WHERE key = ?1";
constexpr std::string_view kDigestPut = "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)";

}  // namespace

// Reserves only for a regular file within the limit; anything else grows as it is read. The digest
// is checked only when the source names one.
Result<BundleFile> read_bundle_file(const AppPaths& paths, const BundleSource& source) {
  const auto path = paths.bundle_dir / source.file;
  Descriptor file_fd;
  struct stat info {};
  if (auto opened = open_bundle_file(path, file_fd, info); !opened) return fail(opened.error());

  BundleFile file;
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= kBundleFileLimit) {
    file.bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  auto read = read_pieces(file_fd.fd, path, [&file](std::span<const std::uint8_t> piece) {
    file.bytes.insert(file.bytes.end(), piece.begin(), piece.end());
  });
  if (!read) return fail(read.error());
  file.sha256 = sha256_hex(file.bytes);
  if (source.sha256 && *source.sha256 != file.sha256) return fail(mismatch(source, file.sha256));
  return file;
}

// Returns nullopt when stat fails or the path is not a regular file, for example a folder.
std::optional<std::string> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_of(info);
}

Result<std::string> bundle_digest(DbState& db, const AppPaths& paths, const BundleSource& source) {
  const auto path = paths.bundle_dir / source.file;
  Descriptor file_fd;
  struct stat info {};
  if (auto opened = open_bundle_file(path, file_fd, info); !opened) return fail(opened.error());
  const bool regular = S_ISREG(info.st_mode);
  // The meta value is the stamp, meaning identity, a space and 64 hex digits. Example: "120:...:77
  // " followed by the digest.
  const std::string key = "file_digest:" + std::string(source.file);
  const std::string stamp = identity_of(info) + " ";

  std::optional<std::string> digest;
  // Only regular files are cached, because the stat identity of a pipe or device says nothing
  // about its content.
  if (regular) {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stmt = (*conn)->query(kDigestGet, key);
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (*row) {
      auto kept = stmt->text_or_null(0);
      if (!kept) return fail(kept.error());
      // The exact length check rejects a stored value that has the stamp but a cut-off or padded
      // digest.
      if (kept->has_value() && (*kept)->starts_with(stamp) &&
          (*kept)->size() == stamp.size() + 64) {
        digest = (*kept)->substr(stamp.size());
      }
    }
  }
  // On a cache miss the file is hashed from the descriptor opened above, with no database lock
  // held.
  if (!digest) {
    Sha256 hash;
    auto read = read_pieces(file_fd.fd, path,
                            [&hash](std::span<const std::uint8_t> piece) { hash.update(piece); });
    if (!read) return fail(read.error());
    digest = hash.hex();
    // Kept for the next run, unless the store takes no writes.
    if (regular && !db.read_only()) {
      // A new lock, because the earlier one ended with its block before the hashing began.
      auto conn = db.lock();
      if (!conn) return fail(conn.error());
      if (auto kept = (*conn)->run(kDigestPut, key, stamp + *digest); !kept) {
        return fail(kept.error());
      }
    }
  }
  // A cached digest is compared like a fresh one, so a changed expected digest is still caught.
  if (source.sha256 && *source.sha256 != *digest) return fail(mismatch(source, *digest));
  return std::move(*digest);
}

// No row and a NULL sha256 both come back as an empty optional; only statement failures are
// errors.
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

// INSERT OR REPLACE rewrites an existing row for the same id. name and attribution are stored
// empty, and imported_at is the current UTC time.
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

// phase is "done" only when step is "done"; every other step is reported as "import".
void emit_progress(const Events& events, std::string_view source, std::string_view step) {
  nlohmann::ordered_json payload;
  payload["source"] = std::string(source);
  payload["phase"] = step == "done" ? "done" : "import";
  payload["step"] = std::string(step);
  events.emit(kSetupProgress, payload);
}

}  // namespace lumara
