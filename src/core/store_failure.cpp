/*
 * Sorts a failure to open the store into disk full, damaged, read-only or other, and builds the
 * text shown for each kind. The error message is first searched for SQLite's and the C library's
 * own error texts. Only when none is found are the data folder, or its nearest existing ancestor,
 * checked for free space and write access.
 */
#include "core/store_failure.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

namespace lumara {
namespace {

// A plain substring search: the match holds only where the message carries the same text that
// sqlite3_errstr or strerror return in this process.
bool mentions(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

}  // namespace

StoreProblem classify_store_failure(const CoreError& error, const std::filesystem::path& folder) {
  const std::string& message = error.message();
  // The kinds are tried in a fixed order, disk full first, so a message holding the texts of two
  // kinds takes the earlier one.
  if (mentions(message, sqlite3_errstr(SQLITE_FULL)) || mentions(message, std::strerror(ENOSPC))) {
    return StoreProblem::DiskFull;
  }
  if (mentions(message, sqlite3_errstr(SQLITE_NOTADB)) ||
      mentions(message, sqlite3_errstr(SQLITE_CORRUPT)) || mentions(message, " is damaged (")) {
    return StoreProblem::Damaged;
  }
  if (mentions(message, sqlite3_errstr(SQLITE_READONLY)) ||
      mentions(message, std::strerror(EROFS)) || mentions(message, std::strerror(EACCES))) {
    return StoreProblem::ReadOnly;
  }
  // The error alone may not say (SQLite's "unable to open database file", say): look at
  // the folder itself, or at the nearest folder above it that exists.
  std::filesystem::path probe = folder;
  std::error_code ec;
  // Climbs until the path exists, is empty, or is a root (its own parent). For a missing /a/b/c
  // under an existing /a, the probe ends at /a.
  while (!probe.empty() && !std::filesystem::exists(probe, ec) && probe != probe.parent_path()) {
    probe = probe.parent_path();
  }
  struct statvfs space {};
  // f_bavail counts the blocks free to unprivileged users, so a disk with only reserved blocks
  // left counts as full. A failed statvfs falls through to the write check.
  if (::statvfs(probe.c_str(), &space) == 0 && space.f_bavail == 0) return StoreProblem::DiskFull;
  if (::access(probe.c_str(), W_OK) != 0) return StoreProblem::ReadOnly;
  return StoreProblem::Other;
}

std::optional<StoreProblem> unwritable_folder(const std::filesystem::path& folder) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return std::nullopt;
  // Unlike classify_store_failure, a read-only mount or denied access is reported before a full
  // disk.
  if ((space.f_flag & ST_RDONLY) != 0 || ::access(folder.c_str(), W_OK) != 0) {
    return StoreProblem::ReadOnly;
  }
  if (space.f_bavail == 0) return StoreProblem::DiskFull;
  return std::nullopt;
}

StoreFailureText store_failure_text(StoreProblem problem, const std::filesystem::path& folder,
                                    std::string_view detail) {
  const std::string where = "Data folder: " + folder.string();
  const std::string details = "Details: " + std::string(detail);
  switch (problem) {
    case StoreProblem::DiskFull:
      return {"The disk is full",
              "Lumara cannot open its data because the disk that holds it is full.\n\n" + where +
                  "\n\nFree some space on that disk, then start Lumara again.\n\n" + details};
    case StoreProblem::ReadOnly:
      return {"Lumara's data folder cannot be written",
              "Lumara cannot open its data because the data folder, or the database in it, "
              "cannot be written.\n\n" +
                  where +
                  "\n\nMake the folder and the file quran.db in it writable for your user, "
                  "then start Lumara again.\n\n" +
                  details};
    case StoreProblem::Damaged:
      return {"Lumara's database is damaged",
              "Lumara cannot open its database: the file is damaged or is not a database.\n\n" +
                  where +
                  "\n\nQuit Lumara, move the file quran.db out of that folder and start Lumara "
                  "again: it sets up a new one. Your bookmarks, favourites and search history "
                  "are kept in that file and would not come along.\n\n" +
                  details};
    case StoreProblem::Other:
      break;
  }
  return {"Lumara cannot open its data",
          "Lumara cannot open its database.\n\n" + where +
              "\n\nCheck that the folder is on a working disk, then start Lumara again.\n\n" +
              details};
}

}  // namespace lumara
