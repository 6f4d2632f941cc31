/*
 * Thin wrappers over POSIX descriptors for the download code. They open, read and write with
 * retries on EINTR, and io_error turns a failure into an "io" error carrying the path and the
 * system's message. OutputFile owns one descriptor; moves hand it over and leave -1 behind, so it
 * is closed once, and close() lets the caller see a failed close. hash_file feeds a file to a
 * Sha256 in 64 KiB reads, and read_start returns at most its first `limit` bytes. Both close their
 * descriptor on every path. remove_file and rename_file use std::filesystem error codes, so they
 * report failures instead of throwing.
 */
#include "http/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>
#include <utility>

namespace lumara {
namespace {

// Opens for reading; retries an open interrupted by a signal.
int open_for_reading(const std::filesystem::path& path) {
  int fd = -1;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads into `buffer`; retries interrupted reads. -1 with errno on failure.
ssize_t read_some(int fd, std::span<char> buffer) {
  ssize_t got = -1;
  do {
    // Only EINTR is retried; any other failure returns -1 with errno left for the caller.
    got = ::read(fd, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

CoreError io_error(const std::filesystem::path& path, int error_number) {
  return CoreError::io(path.string() + ": " + std::generic_category().message(error_number));
}

Result<OutputFile> OutputFile::open(const std::filesystem::path& path, bool append) {
  // Without append an existing file is cut to zero length; with append nothing is lost and every
  // write lands at the end. The 0666 mode is narrowed by the process umask.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(io_error(path, errno));
  return OutputFile(fd, path);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the other's is taken; the result of that close is
    // ignored.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write is finished by the loop. Example: for 100 bytes, a return of 60 drops that
    // prefix and the next pass writes the remaining 40.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(io_error(path_, errno));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> OutputFile::close() {
  // A file already closed, or moved from, has nothing to close.
  if (fd_ < 0) return {};
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return fail(io_error(path_, errno));
  return {};
}

Result<void> hash_file(const std::filesystem::path& path, Sha256& digest) {
  const int fd = open_for_reading(path);
  if (fd < 0) return fail(io_error(path, errno));
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = read_some(fd, buffer);
    if (got < 0) {
      // errno is saved first because ::close may overwrite it.
      const int error_number = errno;
      ::close(fd);
      return fail(io_error(path, error_number));
    }
    // A read of 0 bytes is end of file.
    if (got == 0) break;
    digest.update(
        std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<size_t>(got)));
  }
  ::close(fd);
  return {};
}

Result<std::string> read_start(const std::filesystem::path& path, std::size_t limit) {
  const int fd = open_for_reading(path);
  if (fd < 0) return fail(io_error(path, errno));
  // The buffer is sized to `limit` and then shrunk to what was read. Example: limit 4096 and a
  // 1000-byte file end the loop with filled 1000, and the result is 1000 bytes. With limit 0
  // nothing is read, but the file must still open.
  std::string bytes(limit, '\0');
  size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = read_some(fd, std::span(bytes.data() + filled, limit - filled));
    if (got < 0) {
      const int error_number = errno;
      ::close(fd);
      return fail(io_error(path, error_number));
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

Result<void> remove_file(const std::filesystem::path& path) {
  std::error_code ec;
  // remove reports no error for a missing path, which is why a file already gone succeeds.
  std::filesystem::remove(path, ec);
  if (ec) return fail(CoreError::io(path.string() + ": " + ec.message()));
  return {};
}

Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  // The message names the target path, not the source.
  if (ec) return fail(CoreError::io(to.string() + ": " + ec.message()));
  return {};
}

}  // namespace lumara
