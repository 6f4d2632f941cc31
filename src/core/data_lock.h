// A lock on the data folder, held by the one process at a time that changes the imported
// data there (a setup run, a language switch), so that two programs started together take
// turns instead of failing on each other's writes and font clean-up. The lock is an
// advisory lock on the file "setup.lock" in the folder; the system drops it when its
// holder ends, however it ends.
//
// Threads: acquire blocks the calling thread (a worker task) for as long as another
// process holds the lock.
#pragma once

#include <filesystem>
#include <functional>

#include "core/error.h"
#include "core/events.h"

namespace lumara {

class DataFolderLock {
 public:
  // Takes the lock of `folder`, creating the folder and the lock file when needed. When another
  // process holds it, `waiting` is called once and the call waits until it is free.
  static Result<DataFolderLock> acquire(const std::filesystem::path& folder,
                                        const std::function<void()>& waiting);
  // The same, announcing the wait as "setup://waiting" {folder} on `events`.
  static Result<DataFolderLock> acquire(const std::filesystem::path& folder, const Events& events);

  DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace lumara
