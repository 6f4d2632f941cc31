// Reading ZIP archives held in memory, with caps on the entry count and on the bytes
// inflated per entry. Archives come from the bundle folder and are treated as untrusted:
// a header may declare any size, and the inflater would follow the data past it, so every
// read stops one byte after the most it may accept.
//
// Threads: an archive is used by one thread at a time (reading an entry moves libzip's
// internal state even through the const interface). Different archives are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct ZipError {
  enum class Kind { Corrupt, TooManyEntries, Missing, TooLarge } kind;
  std::string message;
};

class ZipArchive {
 public:
  // Opens an archive held in memory; the bytes must outlive the archive. An archive with
  // more than `max_entries` entries is refused (TooManyEntries); bytes that are not a ZIP
  // archive give Corrupt.
  static std::expected<ZipArchive, ZipError> open(std::span<const std::uint8_t> bytes,
                                                  std::size_t max_entries);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  std::size_t size() const;                // number of entries
  std::vector<std::string> names() const;  // entry names in archive order
  // The uncompressed size the central directory declares, or nothing for a missing entry.
  std::optional<std::uint64_t> declared_size(std::string_view name) const;

  // Inflates one entry. An entry whose declared size exceeds `limit` is refused (TooLarge)
  // without inflating; otherwise at most min(declared size, limit) + 1 bytes are inflated,
  // and an entry that yields more than it declared is refused (TooLarge) as well. One that
  // yields less, or fails to inflate or to match its checksum, is Corrupt. No such entry:
  // Missing.
  std::expected<std::vector<std::uint8_t>, ZipError> read(std::string_view name,
                                                          std::uint64_t limit) const;

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace lumara
