// What a user is told when the store cannot be opened at start: the kind of trouble,
// where the data folder is, and what to do. The window shows it in a native dialog; the
// command-line modes print it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace lumara {

enum class StoreProblem : std::uint8_t {
  DiskFull,  // no room left on the disk that holds the data folder
  ReadOnly,  // the data folder or the database file cannot be written
  Damaged,   // the file is not a database, or SQLite finds it malformed
  Other,
};

// Tells the problem apart from the error that opening met and from a look at the data
// folder (its free space, whether it can be written).
StoreProblem classify_store_failure(const CoreError& error, const std::filesystem::path& folder);

// Why nothing can be written in `folder` even though it may still be read: its disk has
// no free block left, or it is on a read-only file system or not writable for this user.
// nullopt when it can take writes (or does not exist yet).
std::optional<StoreProblem> unwritable_folder(const std::filesystem::path& folder);

struct StoreFailureText {
  std::string title;  // one line
  std::string body;   // what happened, the folder, what to do, then the details
};

StoreFailureText store_failure_text(StoreProblem problem, const std::filesystem::path& folder,
                                    std::string_view detail);

}  // namespace lumara
