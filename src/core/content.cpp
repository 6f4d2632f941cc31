/*
 * Keeps, in the meta table, one record per imported part, "<digest> <counts>", and later compares
 * it with the digest asked for and a fresh count, so any change in rows or digest reads as not
 * intact. Fonts are kept as one record of "name size sha256" lines and checked against the files
 * themselves. database_fault runs SQLite's own check and tells damage apart from other failures of
 * that check.
 */
#include "core/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <unordered_map>

#include "util/sha256.h"

namespace lumara {
namespace {

constexpr std::string_view kMetaGet = "SELECT value FROM meta WHERE key = ?1";
constexpr std::string_view kMetaPut = "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)";
constexpr std::string_view kMetaDelete = "DELETE FROM meta WHERE key = ?1";
// One record for all fonts, one line per font.
constexpr std::string_view kFontsKey = "content:fonts";

// One counting statement per part; the per-translation ones take the key as ?1.
std::string_view count_sql(ContentPart part) {
  switch (part) {
    case ContentPart::Text:
      return "SELECT (SELECT count(*) FROM surahs) || ',' || (SELECT count(*) FROM ayat)";
    case ContentPart::Tajweed:
      return "SELECT count(*) || '' FROM tajweed";
    case ContentPart::Translation:
      return "SELECT count(*) || '' FROM translations WHERE key = ?1";
    case ContentPart::Stems:
      return "SELECT count(*) || '' FROM translations_stem_fts WHERE key = ?1";
    case ContentPart::Mushaf:
      return "SELECT count(*) || '' FROM mushaf_pages";
  }
  // Reached only for a value outside the enumeration.
  return {};
}

// Only these parts bind the key into their count; for the rest it affects nothing.
bool keyed(ContentPart part) {
  return part == ContentPart::Translation || part == ContentPart::Stems;
}

std::string meta_key(ContentPart part, std::string_view key) {
  switch (part) {
    case ContentPart::Text:
      return "content:text";
    case ContentPart::Tajweed:
      return "content:tajweed";
    case ContentPart::Translation:
      return "content:translation:" + std::string(key);
    case ContentPart::Stems:
      return "content:stems:" + std::string(key);
    case ContentPart::Mushaf:
      return "content:mushaf";
  }
  return {};
}

// A count query yields one row, so a missing row is reported as a database failure rather than as
// zero.
Result<std::string> counts(Connection& db, ContentPart part, std::string_view key) {
  auto stmt = keyed(part) ? db.query(count_sql(part), key) : db.query(count_sql(part));
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(CoreError::db("no count"));
  return stmt->text(0);
}

// Extended codes keep the primary code in the low byte, so variants of the corrupt and
// not-a-database codes count as damage too.
bool is_damage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The recorded fonts, name to entry; empty when nothing (or something unreadable) is kept.
std::unordered_map<std::string, FontEntry> parse_fonts(const std::string& text) {
  std::unordered_map<std::string, FontEntry> fonts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    FontEntry entry;
    if (!(fields >> entry.name >> entry.size >> entry.sha256)) return {};
    fonts.emplace(entry.name, std::move(entry));
  }
  return fonts;
}

// The file is the recorded font: a regular file of the recorded size that starts with
// the WOFF2 signature, and, when asked, of the recorded digest. Read with a cap of the
// recorded size, so a file that grew or a device in its place costs no more than that.
bool font_passes(const std::filesystem::path& path, const FontEntry& entry, FontCheck check) {
  // O_NOFOLLOW makes a symbolic link in the font's place fail to open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A size mismatch fails before anything is read.
  if (static_cast<std::uint64_t>(info.st_size) != entry.size) return false;
  std::array<std::uint8_t, 1 << 16> chunk{};
  Sha256 digest;
  std::uint64_t total = 0;
  bool first = true;
  // With a recorded size of 0 the loop never runs: Quick passes without the signature check, and
  // Thorough compares the digest of empty input.
  while (total < entry.size) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    // An interrupted read is retried; end of file before the recorded size, or any other error,
    // fails.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // The signature is checked only on the first read, which must bring at least 4 bytes; Quick
    // stops there, so it reads at most one 64 KiB chunk.
    if (first) {
      if (got < 4 || chunk[0] != 'w' || chunk[1] != 'O' || chunk[2] != 'F' || chunk[3] != '2') {
        return false;
      }
      first = false;
      if (check == FontCheck::Quick) return true;
    }
    digest.update(std::span(chunk.data(), static_cast<std::size_t>(got)));
    total += static_cast<std::uint64_t>(got);
  }
  return check == FontCheck::Quick || digest.hex() == entry.sha256;
}

}  // namespace

// No row gives an empty optional inside a success, and a null value gives the same through
// text_or_null, so callers tell "nothing kept" from a failed query.
Result<std::optional<std::string>> meta_value(Connection& db, std::string_view key) {
  auto stmt = db.query(kMetaGet, key);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  return stmt->text_or_null(0);
}

Result<void> put_meta(Connection& db, std::string_view key, std::string_view value) {
  return db.run(kMetaPut, key, value);
}

// For digest d and Text counts 3 and 20 the record becomes "d 3,20", replacing any earlier one.
Result<void> record_content(Connection& db, ContentPart part, std::string_view key,
                            std::string_view digest) {
  auto now = counts(db, part, key);
  if (!now) return fail(now.error());
  return put_meta(db, meta_key(part, key), std::string(digest) + " " + *now);
}

// A missing record is an answer of false, not an error.
Result<bool> content_intact(Connection& db, ContentPart part, std::string_view key,
                            std::string_view digest) {
  auto kept = meta_value(db, meta_key(part, key));
  if (!kept) return fail(kept.error());
  if (!kept->has_value()) return false;
  auto now = counts(db, part, key);
  if (!now) return fail(now.error());
  return **kept == std::string(digest) + " " + *now;
}

// Deleting a key that has no row is no error.
Result<void> forget_content(Connection& db, ContentPart part, std::string_view key) {
  return db.run(kMetaDelete, meta_key(part, key));
}

// Compares row counts only, so a missing row in either table shows, but not which rows differ.
Result<bool> translation_index_consistent(Connection& db) {
  auto stmt = db.query(
      "SELECT (SELECT count(*) FROM translations) = (SELECT count(*) FROM "
      "translations_fts_docsize)");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // Only when the comparison returns no row at all is the answer false without an error.
  if (!*row) return false;
  auto same = stmt->integer(0);
  if (!same) return fail(same.error());
  return *same != 0;
}

// An empty list writes an empty record, which fonts_intact later rejects.
Result<void> record_fonts(Connection& db, const std::vector<FontEntry>& fonts) {
  std::string text;
  for (const auto& font : fonts) {
    text += font.name + " " + std::to_string(font.size) + " " + font.sha256 + "\n";
  }
  return put_meta(db, kFontsKey, text);
}

Result<bool> fonts_intact(Connection& db, const std::filesystem::path& folder, FontCheck check) {
  auto kept = meta_value(db, kFontsKey);
  if (!kept) return fail(kept.error());
  if (!kept->has_value()) return false;
  const auto fonts = parse_fonts(**kept);
  // Also the case for an empty or malformed record.
  if (fonts.empty()) return false;
  // The first font that fails ends the check.
  for (const auto& [name, entry] : fonts) {
    if (!font_passes(folder / name, entry, check)) return false;
  }
  return true;
}

// The check's argument 1 limits it to its first fault; "ok" is its answer for a passing file.
std::optional<std::string> database_fault(Connection& db, DbCheck check) {
  auto stmt =
      db.prepare(check == DbCheck::Quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)");
  // A prepare or step failure counts as a fault only when SQLite's code names corruption or a
  // non-database; a busy file, for example, gives nothing.
  if (!stmt) {
    if (is_damage(sqlite3_extended_errcode(db.raw()))) return stmt.error().message();
    return std::nullopt;
  }
  auto row = stmt->step();
  if (!row) {
    if (is_damage(sqlite3_extended_errcode(db.raw()))) return row.error().message();
    return std::nullopt;
  }
  if (!*row) return std::nullopt;
  auto verdict = stmt->text(0);
  // An unreadable verdict is not taken for damage either.
  if (!verdict || *verdict == "ok") return std::nullopt;
  return *verdict;
}

CoreError damaged_database_error(const std::filesystem::path& db_path, std::string_view fault) {
  return CoreError::db("the database " + db_path.string() + " is damaged (" + std::string(fault) +
                       "). Quit Lumara, move that file out of its folder and start Lumara "
                       "again: setup builds a new one. Your bookmarks, favourites and search "
                       "history are kept in that file and would not come along.");
}

}  // namespace lumara
