#include "setup/translation_import.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/content.h"
#include "text/page_map.h"
#include "text/stem.h"
#include "util/sha256.h"
#include "util/utf8.h"
#include "util/zip.h"

namespace lumara {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kArchive = "translations.zip";

constexpr std::string_view kFtsDelete =
    "INSERT INTO translations_fts (translations_fts, rowid, text, key) "
    "SELECT 'delete', rowid, text, key FROM translations WHERE key = ?1";
constexpr std::string_view kStemDelete = "DELETE FROM translations_stem_fts WHERE key = ?1";
constexpr std::string_view kRowsDelete = "DELETE FROM translations WHERE key = ?1";
constexpr std::string_view kRowInsert =
    "INSERT INTO translations (key, surah, ayah, text, footnotes) VALUES (?1,?2,?3,?4,?5)";
constexpr std::string_view kFtsFill =
    "INSERT INTO translations_fts (rowid, text, key) "
    "SELECT rowid, text, key FROM translations WHERE key = ?1";
constexpr std::string_view kMetaDelete = "DELETE FROM meta WHERE key = ?1";
constexpr std::string_view kRowsRead =
    "SELECT rowid, surah, ayah, text FROM translations WHERE key = ?1";
constexpr std::string_view kStemInsert =
    "INSERT INTO translations_stem_fts (rowid, stem, key) VALUES (?1, ?2, ?3)";

std::string info_key(std::string_view key) {
  return "translation_info:" + std::string(key);
}
std::string version_key(std::string_view key) {
  return "translation_version:" + std::string(key);
}
std::string stem_key(std::string_view key) {
  return "stem_index:" + std::string(key);
}
std::string stem_value(std::string_view sha256) {
  return std::string(kStemIndexFormat) + ":" + std::string(sha256);
}

// Runs one statement that takes a single parameter and returns no rows.
Result<void> run_with(Connection& db, std::string_view sql, std::string_view value) {
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(value); !bound) return bound;
  return stmt->run();
}

CoreError not_a_snapshot(const std::string& why) {
  return CoreError::invalid("not a snapshot: " + why);
}

Result<std::uint16_t> u16_of(const Json& value, const std::string& where) {
  if (!value.is_number_integer()) return fail(not_a_snapshot(where + " is not an integer"));
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFF) {
    return static_cast<std::uint16_t>(value.get<std::uint64_t>());
  }
  return fail(not_a_snapshot(where + " is out of range"));
}

Result<std::string> text_of(const Json& value, const std::string& where, bool null_allowed) {
  if (value.is_string()) return value.get<std::string>();
  if (null_allowed && value.is_null()) return std::string();
  return fail(not_a_snapshot(where + (null_allowed ? " is not text or null" : " is not text")));
}

// One ayah: {"surah", "ayah", "text", "footnotes"} or the same four values as an array.
Result<SnapshotAyah> ayah_of(const Json& value, std::size_t index) {
  const std::string where = "ayat[" + std::to_string(index) + "]";
  const Json* fields[4] = {};
  static const Json kNull = nullptr;
  if (value.is_object()) {
    static constexpr const char* kNames[4] = {"surah", "ayah", "text", "footnotes"};
    for (int i = 0; i < 4; ++i) {
      const auto found = value.find(kNames[i]);
      if (found == value.end()) {
        if (i < 3) return fail(not_a_snapshot(where + " has no " + kNames[i]));
        fields[i] = &kNull;  // footnotes may be left out
      } else {
        fields[i] = &*found;
      }
    }
  } else if (value.is_array() && value.size() == 4) {
    for (int i = 0; i < 4; ++i) fields[i] = &value[static_cast<std::size_t>(i)];
  } else {
    return fail(not_a_snapshot(where + " is neither an object nor an array of four"));
  }
  SnapshotAyah ayah;
  auto surah = u16_of(*fields[0], where + ".surah");
  if (!surah) return fail(surah.error());
  auto number = u16_of(*fields[1], where + ".ayah");
  if (!number) return fail(number.error());
  auto text = text_of(*fields[2], where + ".text", false);
  if (!text) return fail(text.error());
  auto footnotes = text_of(*fields[3], where + ".footnotes", true);
  if (!footnotes) return fail(footnotes.error());
  ayah.surah = *surah;
  ayah.ayah = *number;
  ayah.text = std::move(*text);
  ayah.footnotes = std::move(*footnotes);
  return ayah;
}

bool blank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = utf8::next(text, pos);
    if (!c || !utf8::is_white_space(*c)) return false;
  }
  return true;
}

// Step 4 of the import: every text has something besides white space, and no text or
// footnote holds a NUL.
Result<void> check_ayat(const Snapshot& snapshot) {
  for (const auto& ayah : snapshot.ayat) {
    if (blank(ayah.text) || ayah.text.find('\0') != std::string::npos ||
        ayah.footnotes.find('\0') != std::string::npos) {
      return fail(CoreError::invalid("translation snapshot: a malformed ayah"));
    }
  }
  return {};
}

Result<void> check_canonical_order(const Snapshot& snapshot) {
  const auto& map = compiled_page_map();
  if (!map) return fail(map.error());
  std::vector<AyahRef> order;
  order.reserve(snapshot.ayat.size());
  for (const auto& ayah : snapshot.ayat) order.push_back({ayah.surah, ayah.ayah});
  return check_order(*map, order);
}

// Step 5: the rows, their full-text entries, the meta keys and the source row, replaced
// as one. The stem index entry goes too, since it describes the rows being replaced.
Result<void> write_rows(Connection& db, const TranslationSource& source, const Snapshot& snapshot) {
  const std::string_view key = source.key;
  if (auto r = run_with(db, kFtsDelete, key); !r) return r;
  if (auto r = run_with(db, kStemDelete, key); !r) return r;
  if (auto r = run_with(db, kRowsDelete, key); !r) return r;
  auto insert = db.prepare(kRowInsert);
  if (!insert) return fail(insert.error());
  for (const auto& ayah : snapshot.ayat) {
    if (auto bound = insert->bind_all(key, ayah.surah, ayah.ayah, ayah.text, ayah.footnotes);
        !bound)
      return bound;
    if (auto done = insert->run(); !done) return done;
  }
  if (auto r = run_with(db, kFtsFill, key); !r) return r;
  if (auto r = record_content(db, ContentPart::Translation, key, snapshot.sha256); !r) return r;
  if (auto r = forget_content(db, ContentPart::Stems, key); !r) return r;
  if (auto r = put_meta(db, info_key(key), snapshot.info); !r) return r;
  if (auto r = put_meta(db, version_key(key), snapshot.version); !r) return r;
  if (auto r = run_with(db, kMetaDelete, stem_key(key)); !r) return r;
  return write_source(db, bundle_source(source.source_id), snapshot.sha256, snapshot.version);
}

// The stems of a text's words joined by single spaces, in text order. A translation
// uses a few thousand distinct words over and over, so each is stemmed once.
class Stemmer {
 public:
  explicit Stemmer(StemmerKind kind) : kind_(kind) {}

  std::string stems_of(std::string_view text) {
    std::string out;
    for (auto& word : tokenise(text)) {
      if (!out.empty()) out.push_back(' ');
      auto found = known_.find(word);
      if (found == known_.end()) {
        std::string stemmed = stem(kind_, word);
        found = known_.emplace(std::move(word), std::move(stemmed)).first;
      }
      out += found->second;
    }
    return out;
  }

 private:
  StemmerKind kind_;
  std::unordered_map<std::string, std::string> known_;
};

std::uint32_t ref_key(std::uint16_t surah, std::uint16_t ayah) {
  return (static_cast<std::uint32_t>(surah) << 16) | ayah;
}

// Step 6: the stem index of the stored rows. `ready` holds stems computed beforehand from
// the snapshot, keyed by ayah, so that the lock is not held while stemming; a stored row
// whose text differs from the snapshot's is stemmed from its own text.
Result<void> write_stems(Connection& db, const TranslationSource& source, StemmerKind kind,
                         const Snapshot& snapshot,
                         const std::unordered_map<std::uint32_t, std::size_t>& index,
                         const std::vector<std::string>& ready) {
  const std::string_view key = source.key;
  if (auto r = run_with(db, kStemDelete, key); !r) return r;
  if (has_stem_index(kind)) {
    struct Row {
      std::int64_t rowid;
      std::string stems;
    };
    std::vector<Row> rows;
    auto read = db.prepare(kRowsRead);
    if (!read) return fail(read.error());
    if (auto bound = read->bind_all(key); !bound) return bound;
    for (;;) {
      auto step = read->step();
      if (!step) return fail(step.error());
      if (!*step) break;
      auto rowid = read->integer(0);
      if (!rowid) return fail(rowid.error());
      auto surah = read->integer(1);
      if (!surah) return fail(surah.error());
      auto ayah = read->integer(2);
      if (!ayah) return fail(ayah.error());
      auto text = read->text(3);
      if (!text) return fail(text.error());
      const auto found = *surah >= 0 && *surah <= 0xFFFF && *ayah >= 0 && *ayah <= 0xFFFF
                             ? index.find(ref_key(static_cast<std::uint16_t>(*surah),
                                                  static_cast<std::uint16_t>(*ayah)))
                             : index.end();
      if (found != index.end() && snapshot.ayat[found->second].text == *text) {
        rows.push_back({*rowid, ready[found->second]});
      } else {
        rows.push_back({*rowid, Stemmer(kind).stems_of(*text)});
      }
    }
    auto insert = db.prepare(kStemInsert);
    if (!insert) return fail(insert.error());
    for (const auto& row : rows) {
      if (auto bound = insert->bind_all(row.rowid, row.stems, key); !bound) return bound;
      if (auto done = insert->run(); !done) return done;
    }
  }
  if (auto r = record_content(db, ContentPart::Stems, key, snapshot.sha256); !r) return r;
  return put_meta(db, stem_key(key), stem_value(snapshot.sha256));
}

}  // namespace

const TranslationSource& translation_or_default(std::string_view locale) {
  if (const auto* source = translation_for_locale(locale)) return *source;
  return *translation_for_locale("id");
}

Result<Snapshot> parse_snapshot(std::span<const std::uint8_t> bytes, std::string_view key) {
  Snapshot snapshot;
  try {
    const Json root = Json::parse(bytes.begin(), bytes.end());
    if (!root.is_object()) return fail(not_a_snapshot("not a JSON object"));
    for (const char* name : {"key", "version", "sha256", "ayat", "info"}) {
      if (!root.contains(name)) return fail(not_a_snapshot(std::string("no ") + name));
    }
    for (const char* name : {"key", "version", "sha256"}) {
      if (!root[name].is_string()) return fail(not_a_snapshot(std::string(name) + " is not text"));
    }
    const Json& ayat = root["ayat"];
    if (!ayat.is_array()) return fail(not_a_snapshot("ayat is not an array"));
    snapshot.key = root["key"].get<std::string>();
    snapshot.version = root["version"].get<std::string>();
    snapshot.sha256 = root["sha256"].get<std::string>();
    snapshot.ayat.reserve(ayat.size());
    for (std::size_t i = 0; i < ayat.size(); ++i) {
      auto ayah = ayah_of(ayat[i], i);
      if (!ayah) return fail(ayah.error());
      snapshot.ayat.push_back(std::move(*ayah));
    }
    // Compact, keys in their order, raw UTF-8: the form the digest is defined on. The
    // strict handler refuses text that is not UTF-8 instead of writing something else.
    const std::string compact = ayat.dump(-1, ' ', false, Json::error_handler_t::strict);
    snapshot.info = root["info"].dump(-1, ' ', false, Json::error_handler_t::strict);
    if (snapshot.key != key) return fail(CoreError::invalid("snapshot of another translation"));
    if (sha256_hex(compact) != snapshot.sha256) {
      return fail(CoreError::invalid("snapshot digest does not match its ayat"));
    }
  } catch (const Json::exception& error) {
    return fail(CoreError::invalid(error.what()));
  }
  return snapshot;
}

Result<Snapshot> read_snapshot(const AppPaths& paths, const TranslationSource& source) {
  auto archive_file = read_bundle_file(paths, bundle_source(source.source_id));
  if (!archive_file) return fail(archive_file.error());
  const std::string entry = std::string(source.key) + ".json";
  const auto failed = [&](const std::string& why) {
    return fail(
        CoreError::invalid(std::string(kArchive) + ": " + std::string(source.key) + ": " + why));
  };
  auto archive = ZipArchive::open(archive_file->bytes, kTranslationArchiveMaxEntries);
  if (!archive) return failed(archive.error().message);
  auto bytes = archive->read(entry, kSnapshotMaxBytes);
  if (!bytes) {
    return failed(bytes.error().kind == ZipError::Kind::TooLarge ? "snapshot too large"
                                                                 : bytes.error().message);
  }
  auto snapshot = parse_snapshot(*bytes, source.key);
  if (!snapshot) return failed(snapshot.error().message());
  return snapshot;
}

Result<bool> stem_index_current(Connection& db, std::string_view key, std::string_view sha256) {
  auto value = meta_value(db, stem_key(key));
  if (!value) return fail(value.error());
  return value->has_value() && **value == stem_value(sha256);
}

Result<void> import_snapshot(DbState& db, const TranslationSource& source, const Snapshot& snapshot,
                             const Progress& progress) {
  // The rows count as current only while they are all there as the import left them,
  // and the full-text index still matches the rows of every translation (rows removed
  // behind its back leave entries that only a rebuild clears).
  bool rows_current = false;
  bool index_consistent = true;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto stored = stored_digest(**conn, source.source_id);
    if (!stored) return fail(stored.error());
    auto consistent = translation_index_consistent(**conn);
    if (!consistent) return fail(consistent.error());
    index_consistent = *consistent;
    auto intact = content_intact(**conn, ContentPart::Translation, source.key, snapshot.sha256);
    if (!intact) return fail(intact.error());
    rows_current =
        stored->has_value() && **stored == snapshot.sha256 && *intact && index_consistent;
  }

  if (!rows_current) {
    if (progress) progress(source.source_id, "translation");
    if (auto checked = check_canonical_order(snapshot); !checked) return checked;
    if (auto checked = check_ayat(snapshot); !checked) return checked;
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    Connection& c = **conn;
    auto written = c.transaction([&]() -> Result<void> {
      if (!index_consistent) {
        if (auto rebuilt =
                c.exec("INSERT INTO translations_fts (translations_fts) VALUES ('rebuild')");
            !rebuilt)
          return rebuilt;
      }
      return write_rows(c, source, snapshot);
    });
    if (!written) return written;
  }

  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    auto current = stem_index_current(**conn, source.key, snapshot.sha256);
    if (!current) return fail(current.error());
    auto intact = content_intact(**conn, ContentPart::Stems, source.key, snapshot.sha256);
    if (!intact) return fail(intact.error());
    if (*current && *intact) return {};
  }

  // Stemming takes a while for a whole translation; it happens before the lock is taken.
  const StemmerKind kind = stemmer_kind(source.locale);
  std::unordered_map<std::uint32_t, std::size_t> index;
  std::vector<std::string> ready;
  if (has_stem_index(kind)) {
    Stemmer stemmer(kind);
    index.reserve(snapshot.ayat.size());
    ready.reserve(snapshot.ayat.size());
    for (std::size_t i = 0; i < snapshot.ayat.size(); ++i) {
      const auto& ayah = snapshot.ayat[i];
      index.emplace(ref_key(ayah.surah, ayah.ayah), i);
      ready.push_back(stemmer.stems_of(ayah.text));
    }
  }
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    Connection& c = **conn;
    if (auto written =
            c.transaction([&] { return write_stems(c, source, kind, snapshot, index, ready); });
        !written) {
      return written;
    }
  }
  if (progress) progress(source.source_id, "stems");
  return {};
}

Result<void> import_translation(DbState& db, const AppPaths& paths, std::string_view locale,
                                const Progress& progress) {
  const TranslationSource& source = translation_or_default(locale);
  auto snapshot = read_snapshot(paths, source);
  if (!snapshot) return fail(snapshot.error());
  return import_snapshot(db, source, *snapshot, progress);
}

namespace {

// The digest of a translation's snapshot, or nothing when it cannot be read. Reading
// means inflating and checking a whole snapshot (over 100 ms), and status asks at every
// start and often after (while audio downloads, after every file), so the answer is kept
// in `meta` for as long as the archive keeps its identity (file_identity). The kept
// value is "<identity>:<digest>", with an empty digest for an unreadable snapshot.
Result<std::optional<std::string>> snapshot_digest(Connection& db, const AppPaths& paths,
                                                   const TranslationSource& source) {
  const auto archive = paths.bundle_dir / bundle_source(source.source_id).file;
  const auto identity = file_identity(archive);
  if (!identity) return std::optional<std::string>{};
  const std::string stamp = *identity + ":";
  const std::string key = "snapshot_digest:" + std::string(source.key);

  auto kept = meta_value(db, key);
  if (!kept) return fail(kept.error());
  if (kept->has_value() && (*kept)->starts_with(stamp)) {
    std::string digest = (*kept)->substr(stamp.size());
    if (digest.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(digest)};
  }

  auto snapshot = read_snapshot(paths, source);
  std::optional<std::string> digest;
  if (snapshot) digest = std::move(snapshot->sha256);
  // Kept for the next time, unless the store takes no writes.
  if (!db.read_only()) {
    if (auto stored = put_meta(db, key, stamp + digest.value_or("")); !stored) {
      return fail(stored.error());
    }
  }
  return digest;
}

// The stem index is current and the rows, the stems and the full-text index are as the
// import of the snapshot with `digest` left them.
Result<bool> stored_translation_intact(Connection& db, const TranslationSource& source,
                                       std::string_view digest) {
  auto current = stem_index_current(db, source.key, digest);
  if (!current) return fail(current.error());
  if (!*current) return false;
  // Damaged rows or index need the next run as much as a newer snapshot does.
  auto rows = content_intact(db, ContentPart::Translation, source.key, digest);
  auto stems = content_intact(db, ContentPart::Stems, source.key, digest);
  auto index = translation_index_consistent(db);
  if (auto e = first_error(rows, stems, index)) return fail(*e);
  return *rows && *stems && *index;
}

}  // namespace

namespace {

enum class TranslationState : std::uint8_t { Unknown, Current, Stale };

// Unknown when no import is recorded or the snapshot cannot be read; Current when the
// recorded digest is the snapshot's and the rows are as that import left them.
Result<TranslationState> translation_state(Connection& db, const AppPaths& paths,
                                           std::string_view locale) {
  const TranslationSource& source = translation_or_default(locale);
  auto stored = stored_digest(db, source.source_id);
  if (!stored) return fail(stored.error());
  if (!stored->has_value()) return TranslationState::Unknown;
  auto digest = snapshot_digest(db, paths, source);
  if (!digest) return fail(digest.error());
  if (!digest->has_value()) return TranslationState::Unknown;
  if (**stored != **digest) return TranslationState::Stale;
  auto intact = stored_translation_intact(db, source, **digest);
  if (!intact) return fail(intact.error());
  return *intact ? TranslationState::Current : TranslationState::Stale;
}

}  // namespace

Result<bool> translation_stale(Connection& db, const AppPaths& paths, std::string_view locale) {
  auto state = translation_state(db, paths, locale);
  if (!state) return fail(state.error());
  return *state == TranslationState::Stale;
}

Result<bool> translation_current(Connection& db, const AppPaths& paths, std::string_view locale) {
  auto state = translation_state(db, paths, locale);
  if (!state) return fail(state.error());
  return *state == TranslationState::Current;
}

}  // namespace lumara
