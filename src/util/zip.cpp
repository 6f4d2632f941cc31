/*
 * Reads ZIP archives from memory through libzip. open builds a buffer source over the caller's
 * bytes, opens it read-only and checks the entry count. It then hands the zip_t to a Handle that
 * discards it when the ZipArchive goes away. read checks an entry's declared size against the
 * limit before opening it. It then inflates in 64 KiB chunks up to one byte past the declared size
 * and compares what arrived with what was declared.
 */
#include "util/zip.h"

#include <zip.h>

#include <algorithm>
#include <utility>

namespace lumara {
namespace {

// Size of the reusable buffer that each zip_fread in read fills.
constexpr std::size_t kChunk = 64 * 1024;
// Upper bound on the reservation read makes up front, whatever size an entry declares.
constexpr std::uint64_t kReserveAtMost = 16 * 1024 * 1024;

std::string error_text(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text != nullptr ? text : "unknown ZIP error";
}

}  // namespace

// Owns the open libzip archive. Copies are deleted so only one Handle ever discards it, and
// ZipArchive holds it through a unique_ptr.
struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Read-only: discard never writes anything back.
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }

  std::optional<zip_uint64_t> locate(std::string_view name) const {
    // libzip takes a C string, and a string_view need not end in a NUL, so the name is copied
    // first.
    const std::string terminated(name);
    const zip_int64_t index = zip_name_locate(archive, terminated.c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<zip_uint64_t>(index);
  }

  std::optional<std::uint64_t> size_of(zip_uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Gives nothing unless the stat succeeds and marks its size field valid. read turns that into
    // Corrupt.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      return std::nullopt;
    }
    return stat.size;
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::expected<ZipArchive, ZipError> ZipArchive::open(std::span<const std::uint8_t> bytes,
                                                     std::size_t max_entries) {
  // libzip takes zero bytes for a new, empty archive; read-only, they are no archive at all.
  if (bytes.empty()) return std::unexpected(ZipError{ZipError::Kind::Corrupt, "empty file"});
  zip_error_t error;
  // error is finalised on every path below, each time after its text has been copied into a
  // ZipError.
  zip_error_init(&error);
  // freep = 0: the source borrows the caller's bytes instead of copying them.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    ZipError failure{ZipError::Kind::Corrupt, error_text(&error)};
    zip_error_fini(&error);
    return std::unexpected(std::move(failure));
  }
  // On success the archive takes over the source, so only the failure path frees it.
  zip_t* raw = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (raw == nullptr) {
    zip_source_free(source);  // not taken over when opening fails
    ZipError failure{ZipError::Kind::Corrupt, error_text(&error)};
    zip_error_fini(&error);
    return std::unexpected(std::move(failure));
  }
  zip_error_fini(&error);
  // From here the Handle owns raw, so each early return below discards the archive as the Handle
  // goes out of scope.
  auto handle = std::make_unique<Handle>();
  handle->archive = raw;

  const zip_int64_t count = zip_get_num_entries(raw, 0);
  if (count < 0) return std::unexpected(ZipError{ZipError::Kind::Corrupt, "no entry count"});
  // count is not negative here, so the cast keeps its value. An archive with exactly max_entries
  // entries is still accepted.
  if (static_cast<std::uint64_t>(count) > max_entries) {
    return std::unexpected(
        ZipError{ZipError::Kind::TooManyEntries,
                 std::to_string(count) + " entries, more than " + std::to_string(max_entries)});
  }
  return ZipArchive(std::move(handle));
}

std::size_t ZipArchive::size() const {
  const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
  return count < 0 ? 0 : static_cast<std::size_t>(count);
}

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  const std::size_t count = size();
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(handle_->archive, i, 0);
    // A null name still takes a slot, so positions in the list stay equal to entry indices.
    out.emplace_back(name != nullptr ? name : "");
  }
  return out;
}

std::optional<std::uint64_t> ZipArchive::declared_size(std::string_view name) const {
  const auto index = handle_->locate(name);
  if (!index) return std::nullopt;
  return handle_->size_of(*index);
}

std::expected<std::vector<std::uint8_t>, ZipError> ZipArchive::read(std::string_view name,
                                                                    std::uint64_t limit) const {
  const std::string label(name);
  const auto index = handle_->locate(name);
  if (!index) return std::unexpected(ZipError{ZipError::Kind::Missing, "no entry " + label});
  const auto declared = handle_->size_of(*index);
  if (!declared) {
    return std::unexpected(ZipError{ZipError::Kind::Corrupt, label + ": no declared size"});
  }
  // This is checked before zip_fopen_index, so a refused entry is never inflated.
  if (*declared > limit) {
    return std::unexpected(
        ZipError{ZipError::Kind::TooLarge, label + ": declares " + std::to_string(*declared) +
                                               " bytes, more than " + std::to_string(limit)});
  }

  zip_file_t* file = zip_fopen_index(handle_->archive, *index, 0);
  if (file == nullptr) {
    return std::unexpected(
        ZipError{ZipError::Kind::Corrupt, label + ": " + zip_strerror(handle_->archive)});
  }
  // libzip would inflate past a false declared size; one byte beyond it is enough to
  // know the header lied. declared <= limit here, so this is min(declared, limit) + 1.
  const std::uint64_t cap = *declared + 1;
  std::vector<std::uint8_t> out;
  // A declared size is a claim, not a promise: grow past 16 MiB only as bytes arrive.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*declared, kReserveAtMost)));
  std::vector<std::uint8_t> chunk(kChunk);
  std::optional<ZipError> failure;
  // With a declared size of 100,000 the cap is 100,001: one read of 65,536 bytes, then one of at
  // most 34,465. If that fills the cap, the entry gave more than it declared.
  while (out.size() < cap) {
    const std::uint64_t want = std::min<std::uint64_t>(chunk.size(), cap - out.size());
    const zip_int64_t got = zip_fread(file, chunk.data(), want);
    if (got < 0) {
      failure = ZipError{ZipError::Kind::Corrupt, label + ": " + zip_file_strerror(file)};
      break;
    }
    if (got == 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  // The file is closed on every path out of the loop, before any error is returned.
  zip_fclose(file);
  if (failure) return std::unexpected(std::move(*failure));
  // This is reached only when the loop hit the cap, since out never grows past it.
  if (out.size() > *declared) {
    return std::unexpected(
        ZipError{ZipError::Kind::TooLarge,
                 label + ": inflates past its declared " + std::to_string(*declared) + " bytes"});
  }
  if (out.size() < *declared) {
    return std::unexpected(ZipError{
        ZipError::Kind::Corrupt, label + ": ends after " + std::to_string(out.size()) +
                                     " of its declared " + std::to_string(*declared) + " bytes"});
  }
  return out;
}

}  // namespace lumara
