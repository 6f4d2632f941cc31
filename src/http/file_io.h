// The file operations of the downloads, on plain descriptors so that interrupted writes
// can be retried and every failure carries the system's text ("io").
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "util/sha256.h"

namespace lumara {

CoreError io_error(const std::filesystem::path& path, int error_number);

// An open file, closed when it goes out of scope; close() reports a failed close.
class OutputFile {
 public:
  // Created when missing; truncated, or positioned at the end when `append`.
  static Result<OutputFile> open(const std::filesystem::path& path, bool append);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // Writes all of `bytes`, retrying interrupted and short writes.
  Result<void> write(std::string_view bytes);
  Result<void> close();
  bool is_open() const { return fd_ >= 0; }

 private:
  OutputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

// Feeds the whole content of the file to `digest`.
Result<void> hash_file(const std::filesystem::path& path, Sha256& digest);

// Up to `limit` bytes from the start of the file.
Result<std::string> read_start(const std::filesystem::path& path, std::size_t limit);

// Removes the file; a file that is already gone is no failure.
Result<void> remove_file(const std::filesystem::path& path);

Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace lumara
