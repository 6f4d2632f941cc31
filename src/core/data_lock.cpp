/*
 * Lets one process at a time through setup by holding an exclusive flock on "setup.lock" in the
 * data folder; the returned object keeps the descriptor, and the lock lasts until it is destroyed.
 * A non-blocking attempt comes first, so the caller hears through `waiting`, or a kSetupWaiting
 * event naming the folder, before the blocking wait.
 */
#include "core/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumara {

Result<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder,
                                               const std::function<void()>& waiting) {
  const auto file = folder / "setup.lock";
  std::error_code made;
  std::filesystem::create_directories(folder, made);  // a failure shows when opening
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(CoreError::io(file.string() + ": " + std::strerror(errno)));
  // Owning the descriptor from here on, the object's destructor closes it on every failure return
  // below.
  DataFolderLock lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno != EWOULDBLOCK) return fail(CoreError::io(file.string() + ": " + std::strerror(errno)));
  if (waiting) waiting();
  // A wait interrupted by a signal is resumed; any other error fails.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return fail(CoreError::io(file.string() + ": " + std::strerror(errno)));
  }
  return lock;
}

Result<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder,
                                               const Events& events) {
  // Capturing by reference holds because the callback runs inside acquire, before it returns.
  return acquire(folder, [&events, &folder] {
    nlohmann::ordered_json payload;
    payload["folder"] = folder.string();
    events.emit(kSetupWaiting, payload);
  });
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace lumara
