/*
 * Unpacks a mushaf zip into parsed pages plus 606 WOFF2 fonts, and stores them in the fonts folder
 * and the database. unpack_mushaf reads every entry through one EntryReader, so the per-entry
 * limits and one archive-wide running total cover the names, the pages and all fonts; the names
 * are parsed first because parse_pages needs them. store_mushaf writes and tidies the font folder
 * and hashes the fonts before it takes the database lock. It then rebuilds mushaf_pages and
 * records content, fonts and source inside one transaction callback. mushaf_layout_current tells
 * whether stored page 3 carries per-word ayah numbers.
 */
#include "mushaf/mushaf_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/content.h"
#include "core/sources.h"
#include "mushaf/word_numbering.h"
#include "util/sha256.h"
#include "util/zip.h"

namespace lumara {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kNamesPath = "surah_name.json";
constexpr std::string_view kPagesPath = "script/quran_pages.json";
constexpr std::string_view kBismillahPath = "fonts/bismillah.woff2";
constexpr std::string_view kHeaderPath = "fonts/NeoHeader_COLOR-Regular.woff2";
constexpr std::uint8_t kWoff2Signature[4] = {'w', 'O', 'F', '2'};

// Page 12 gives "fonts/p12.woff2", relative to kMushafPrefix.
std::string page_font_path(std::size_t page) {
  return "fonts/p" + std::to_string(page) + ".woff2";
}

// Reads entries by their path under the prefix, keeping a running total against the
// archive-wide cap. The declared size is checked against what is left before anything
// is inflated; the reader refuses an entry that yields more than it declared, so the
// declared sizes bound the total exactly.
class EntryReader {
 public:
  explicit EntryReader(const ZipArchive& zip) : zip_(zip) {}

  // total_ never exceeds kMushafTotalLimit, since each addition is at most a declared size already
  // checked against the rest, so the subtraction cannot wrap. With a cap of 100, a total of 90 and
  // a declared size of 20, the entry is refused.
  Result<std::vector<std::uint8_t>> read(std::string_view path, std::uint64_t limit) {
    const std::string name = std::string(kMushafPrefix) + std::string(path);
    const auto declared = zip_.declared_size(name);
    if (!declared) return fail(CoreError::invalid("mushaf archive: no " + std::string(path)));
    if (*declared > limit) {
      return fail(CoreError::invalid(std::string(path) + ": larger than allowed"));
    }
    if (*declared > kMushafTotalLimit - total_) {
      return fail(CoreError::invalid("mushaf archive: more content than allowed"));
    }
    auto bytes = zip_.read(name, limit);
    if (!bytes) {
      // Missing and TooLarge get the same messages as the declared-size checks above; the other
      // kinds carry the zip reader's own message.
      switch (bytes.error().kind) {
        case ZipError::Kind::Missing:
          return fail(CoreError::invalid("mushaf archive: no " + std::string(path)));
        case ZipError::Kind::TooLarge:
          return fail(CoreError::invalid(std::string(path) + ": larger than allowed"));
        case ZipError::Kind::Corrupt:
        case ZipError::Kind::TooManyEntries:
          break;
      }
      return fail(CoreError::invalid("mushaf archive: " + bytes.error().message));
    }
    // Adds the bytes actually read, not the declared size.
    total_ += bytes->size();
    return std::move(*bytes);
  }

 private:
  const ZipArchive& zip_;
  std::uint64_t total_ = 0;
};

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes must be at least four long and begin with the WOFF2 signature; the stem is kept
// without ".woff2".
Result<MushafFont> read_font(EntryReader& reader, std::string_view path, std::string stem) {
  auto bytes = reader.read(path, kMushafFontLimit);
  if (!bytes) return fail(bytes.error());
  if (bytes->size() < sizeof kWoff2Signature ||
      !std::equal(std::begin(kWoff2Signature), std::end(kWoff2Signature), bytes->begin())) {
    return fail(CoreError::invalid(std::string(path) + ": not a WOFF2 font"));
  }
  return MushafFont{std::move(stem), std::move(*bytes)};
}

// The 606 file names the fonts folder may hold; a stem outside this set is refused so
// that no name from elsewhere can place a file outside the folder.
std::set<std::string> font_file_names() {
  // Two fixed names plus p1 to p604 make 606.
  std::set<std::string> names{"bismillah.woff2", "header.woff2"};
  for (std::size_t page = 1; page <= mushaf::kPageCount; ++page) {
    names.insert("p" + std::to_string(page) + ".woff2");
  }
  return names;
}

CoreError file_error(const fs::path& path, int error_number) {
  return CoreError::io(path.string() + ": " + std::strerror(error_number));
}

CoreError file_error(const fs::path& path, const std::error_code& error) {
  return CoreError::io(path.string() + ": " + error.message());
}

// Writes `bytes` to "<target>.part" and renames it over `target`, so a reader of the
// folder sees either the old file or the whole new one.
Result<void> write_file_safely(const fs::path& target, std::span<const std::uint8_t> bytes) {
  fs::path part = target;
  part += ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (out == nullptr) return fail(file_error(part, errno));
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
  // errno is saved at once because fclose may change it; a short write reports fwrite's error, and
  // otherwise fclose's.
  const int write_errno = errno;
  if (std::fclose(out) != 0 || written != bytes.size()) {
    const int error_number = written != bytes.size() ? write_errno : errno;
    std::error_code ignored;
    fs::remove(part, ignored);
    return fail(file_error(part, error_number));
  }
  std::error_code error;
  // Anything but a file in the font's place (a folder left by a stray tool) would make
  // the rename fail on every run; it goes.
  if (fs::is_directory(fs::symlink_status(target, error))) fs::remove_all(target, error);
  fs::rename(part, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return fail(file_error(target, error));
  }
  return {};
}

// The counts and the name sets must both match, which also refuses duplicates: two p1 fonts and no
// p2 leave 605 names against 606.
Result<void> write_fonts(const fs::path& folder, const std::vector<MushafFont>& fonts) {
  const std::set<std::string> allowed = font_file_names();
  std::set<std::string> names;
  for (const MushafFont& font : fonts) names.insert(font.stem + ".woff2");
  if (fonts.size() != allowed.size() || names != allowed) {
    return fail(CoreError::invalid("mushaf archive: not the 606 mushaf fonts"));
  }

  std::error_code error;
  // A plain file in the folder's place (left by anything) would block every write.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    fs::remove(folder, error);
    if (error) return fail(file_error(folder, error));
  }
  fs::create_directories(folder, error);
  if (error) return fail(file_error(folder, error));

  // A failed write returns at once, leaving the fonts already written in place.
  for (const MushafFont& font : fonts) {
    if (auto written = write_file_safely(folder / (font.stem + ".woff2"), font.bytes); !written) {
      return written;
    }
  }

  // Only the 606 fonts stay: earlier layouts' files and leftovers of interrupted writes go.
  std::vector<fs::path> strays;
  // Strays are gathered first and removed afterwards, so removal does not disturb the iteration;
  // leftover ".part" files count as strays.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!allowed.contains(it->path().filename().string())) strays.push_back(it->path());
  }
  if (error) return fail(file_error(folder, error));
  for (const fs::path& stray : strays) {
    fs::remove_all(stray, error);
    if (error) return fail(file_error(stray, error));
  }
  return {};
}

// The rows come ordered by surah and ayah, the order word_starts is given them in; each number is
// cast to uint16.
Result<std::vector<mushaf::AyahText>> read_ayat(Connection& db) {
  auto stmt = db.prepare("SELECT surah, ayah, text FROM ayat ORDER BY surah, ayah");
  if (!stmt) return fail(stmt.error());
  std::vector<mushaf::AyahText> ayat;
  ayat.reserve(6'236);
  auto walked = stmt->each([&]() -> Result<void> {
    auto surah = stmt->integer(0);
    if (!surah) return fail(surah.error());
    auto ayah = stmt->integer(1);
    if (!ayah) return fail(ayah.error());
    auto text = stmt->text(2);
    if (!text) return fail(text.error());
    ayat.push_back(
        {static_cast<std::uint16_t>(*surah), static_cast<std::uint16_t>(*ayah), std::move(*text)});
    return {};
  });
  if (!walked) return fail(walked.error());
  return ayat;
}

}  // namespace

Result<MushafArchive> unpack_mushaf(std::span<const std::uint8_t> archive) {
  auto zip = ZipArchive::open(archive, kMushafMaxEntries);
  if (!zip) {
    if (zip.error().kind == ZipError::Kind::TooManyEntries) {
      return fail(CoreError::invalid("mushaf archive: too many files"));
    }
    return fail(CoreError::invalid("mushaf archive: " + zip.error().message));
  }
  EntryReader reader(*zip);

  auto names_bytes = reader.read(kNamesPath, kMushafNamesLimit);
  if (!names_bytes) return fail(names_bytes.error());
  auto names = mushaf::parse_surah_names(as_text(*names_bytes));
  if (!names) return fail(names.error());

  MushafArchive unpacked;
  {
    auto pages_bytes = reader.read(kPagesPath, kMushafPagesLimit);
    if (!pages_bytes) return fail(pages_bytes.error());
    auto pages = mushaf::parse_pages(as_text(*pages_bytes), *names);
    if (!pages) return fail(pages.error());
    unpacked.pages = std::move(*pages);
  }

  // Fonts are read in the order p1 to p604, then bismillah, then header; the header font is stored
  // under the stem "header" whatever its archive name.
  unpacked.fonts.reserve(mushaf::kPageCount + 2);
  for (std::size_t page = 1; page <= mushaf::kPageCount; ++page) {
    auto font = read_font(reader, page_font_path(page), "p" + std::to_string(page));
    if (!font) return fail(font.error());
    unpacked.fonts.push_back(std::move(*font));
  }
  for (const auto& [path, stem] :
       {std::pair{kBismillahPath, "bismillah"}, std::pair{kHeaderPath, "header"}}) {
    auto font = read_font(reader, path, stem);
    if (!font) return fail(font.error());
    unpacked.fonts.push_back(std::move(*font));
  }
  return unpacked;
}

// The fonts are on disk before the transaction starts, so a failure inside it leaves the new fonts
// written.
Result<void> store_mushaf(DbState& db, const AppPaths& paths, const MushafArchive& unpacked,
                          std::string_view sha256) {
  if (unpacked.pages.size() != mushaf::kPageCount) {
    return fail(CoreError::invalid("quran_pages.json: not 604 pages"));
  }
  if (auto fonts = write_fonts(paths.fonts_dir, unpacked.fonts); !fonts) return fonts;
  // What was written, for the checks of later runs; hashed before the Db lock is taken.
  std::vector<FontEntry> manifest;
  manifest.reserve(unpacked.fonts.size());
  for (const MushafFont& font : unpacked.fonts) {
    manifest.push_back({font.stem + ".woff2", font.bytes.size(), sha256_hex(font.bytes)});
  }

  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& sql = **conn;
  return sql.transaction([&]() -> Result<void> {
    // Word starts come from the ayat already in the database, so they must be present for
    // lines_json to emit "a".
    auto ayat = read_ayat(sql);
    if (!ayat) return fail(ayat.error());
    const mushaf::WordStarts starts = mushaf::word_starts(*ayat);

    // Every page row is deleted, then pages 1 to 604 are inserted, each as its lines_json text.
    if (auto cleared = sql.exec("DELETE FROM mushaf_pages"); !cleared) return cleared;
    auto insert = sql.prepare("INSERT INTO mushaf_pages (page, lines) VALUES (?1, ?2)");
    if (!insert) return fail(insert.error());
    for (std::size_t page = 1; page <= mushaf::kPageCount; ++page) {
      const std::string lines = mushaf::lines_json(unpacked.pages[page - 1], starts);
      if (auto bound = insert->bind_all(static_cast<std::int64_t>(page), lines); !bound) {
        return bound;
      }
      if (auto ran = insert->run(); !ran) return ran;
    }
    if (auto counted = record_content(sql, ContentPart::Mushaf, {}, sha256); !counted) {
      return counted;
    }
    if (auto recorded = record_fonts(sql, manifest); !recorded) return recorded;
    // The hash's first 12 characters serve as the source's short form.
    return write_source(sql, bundle_source(kMushafSource), sha256, sha256.substr(0, 12));
  });
}

// True only when page 3's stored lines contain `"a":`, which lines_json writes for ayah lines that
// got word numbers; a failed prepare or step, or a missing row, gives false rather than an error.
Result<bool> mushaf_layout_current(Connection& db) {
  auto stmt = db.prepare("SELECT instr(lines, '\"a\":') > 0 FROM mushaf_pages WHERE page = 3");
  if (!stmt) return false;
  auto row = stmt->step();
  if (!row || !*row) return false;
  auto current = stmt->integer(0);
  return current && *current != 0;
}

}  // namespace lumara
