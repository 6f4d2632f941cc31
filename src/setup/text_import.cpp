/*
 * Imports the Qur'an text and rebuilds its Arabic search forms. import_text parses the Uthmani
 * file, checks its ayah order against the compiled page map, and checks that the Simple Clean copy
 * has the same ayat in the same order. It then computes each ayah's normalised forms, page and juz
 * before taking the Db lock, and writes everything in one transaction through write_rows and
 * write_forms. search_forms_current compares a meta stamp and counts to decide whether the forms
 * need rebuilding. import_search_forms rebuilds them from the stored ayat alone.
 */
#include "setup/text_import.h"

#include <string>
#include <vector>

#include "core/content.h"
#include "core/sources.h"
#include "text/arabic.h"
#include "text/page_map.h"
#include "text/search_forms.h"
#include "text/surah_meta.h"
#include "text/tanzil.h"

namespace lumara {
namespace {

// ayat_search is emptied here and again by write_forms, which clears it itself so that
// import_search_forms can call it on its own.
constexpr const char* kClear =
    "DELETE FROM ayat; DELETE FROM ayat_search; DELETE FROM surahs; DELETE FROM tajweed; "
    "DELETE FROM sources WHERE id IN ('tanzil-uthmani','tajweed-dunvel-hafs');";

constexpr std::string_view kInsertSurah =
    "INSERT INTO surahs (n, name_ar, name_translit, name_en, meaning_id, revelation, "
    "ayat_count, start_page) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";

constexpr std::string_view kInsertAyah =
    "INSERT INTO ayat (surah, ayah, text, norm, page, juz, simple_norm) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7)";

// The order must match the Simple Clean file's record order, since parse_simple pairs stored ayat
// with records by position.
constexpr std::string_view kStoredAyat = "SELECT surah, ayah, text FROM ayat ORDER BY surah, ayah";
constexpr std::string_view kUpdateSimple =
    "UPDATE ayat SET simple_norm = ?3 WHERE surah = ?1 AND ayah = ?2";
constexpr const char* kClearForms = "DELETE FROM ayat_search";
constexpr std::string_view kInsertForms =
    "INSERT INTO ayat_search (rowid, uthmani, alef, simple) VALUES (?1,?2,?3,?4)";

constexpr std::string_view kFormsKey = "search_forms";
// Yields 1 only when the index has as many rows as there are ayat and no ayah has an empty
// simple_norm; row ids are not compared, only counts.
constexpr std::string_view kFormsComplete =
    "SELECT (SELECT count(*) FROM ayat_search) = (SELECT count(*) FROM ayat) AND "
    "NOT EXISTS (SELECT 1 FROM ayat WHERE simple_norm = '')";
constexpr std::string_view kGetMeta = "SELECT value FROM meta WHERE key = ?1";
constexpr std::string_view kPutMeta = "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)";

// For a digest "abc" and version "1" the stamp is "abc 1", so a new Simple Clean file or a bumped
// kSearchFormsVersion both make search_forms_current report false.
std::string forms_stamp(std::string_view simple_sha256) {
  return std::string(simple_sha256) + " " + std::string(kSearchFormsVersion);
}

// What the import writes for one ayah beside its text.
struct AyahRow {
  std::string norm;
  std::string simple_norm;
  AyahSearchForms forms;
  // search_row leaves page and juz at 0; only import_text fills them, and import_search_forms
  // never writes them.
  std::uint16_t page = 0;
  std::uint16_t juz = 0;
};

// The Simple Clean records, checked to be the same ayat in the same order as `shown`.
Result<std::vector<TanzilAyah>> parse_simple(std::span<const std::uint8_t> bytes,
                                             const std::vector<AyahRef>& shown) {
  // Ayat are compared only by surah:ayah pairs, never by text.
  auto records = parse_tanzil(bytes);
  if (!records) return fail(records.error());
  // The count is checked first so the loop below can index records with every i of shown.
  if (records->size() != shown.size()) {
    return fail(CoreError::invalid("Simple Clean text: " + std::to_string(records->size()) +
                                   " ayat where the text has " + std::to_string(shown.size())));
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& record = (*records)[i];
    if (record.surah != shown[i].surah || record.ayah != shown[i].ayah) {
      return fail(
          CoreError::invalid("Simple Clean text: ayah " + std::to_string(record.surah) + ":" +
                             std::to_string(record.ayah) + " stands where the text has " +
                             std::to_string(shown[i].surah) + ":" + std::to_string(shown[i].ayah)));
    }
  }
  return records;
}

// Runs inside the caller's transaction; refs[i] and rows[i] describe the same ayah. The meta stamp
// is written after every index row, so an import that fails partway leaves no current stamp
// behind.
Result<void> write_forms(Connection& conn, const std::vector<AyahRef>& refs,
                         const std::vector<AyahRow>& rows, std::string_view simple_sha256) {
  if (auto cleared = conn.exec(kClearForms); !cleared) return cleared;
  auto insert = conn.prepare(kInsertForms);
  if (!insert) return fail(insert.error());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const auto& forms = rows[i].forms;
    // The rowid comes from search_rowid of the ayah, so index rows are keyed by surah and ayah
    // rather than by insertion order.
    if (auto bound = insert->bind_all(search_rowid(refs[i].surah, refs[i].ayah), forms.uthmani,
                                      forms.alef, forms.simple);
        !bound)
      return bound;
    if (auto done = insert->run(); !done) return done;
  }
  auto stamp = conn.prepare(kPutMeta);
  if (!stamp) return fail(stamp.error());
  if (auto bound = stamp->bind_all(kFormsKey, forms_stamp(simple_sha256)); !bound) return bound;
  return stamp->run();
}

// records, refs and rows are parallel vectors of the same length, built by import_text.
Result<void> write_rows(Connection& conn, const std::vector<SurahMeta>& surahs,
                        const std::vector<TanzilAyah>& records, const std::vector<AyahRef>& refs,
                        const std::vector<AyahRow>& rows, TextFile uthmani, TextFile simple) {
  if (auto cleared = conn.exec(kClear); !cleared) return cleared;

  auto insert_surah = conn.prepare(kInsertSurah);
  if (!insert_surah) return fail(insert_surah.error());
  for (const auto& meta : surahs) {
    if (auto bound =
            insert_surah->bind_all(meta.n, meta.ar, meta.translit, meta.en, meta.meaning_id,
                                   meta.revelation, meta.ayat, meta.start_page);
        !bound)
      return bound;
    if (auto done = insert_surah->run(); !done) return done;
  }

  auto insert_ayah = conn.prepare(kInsertAyah);
  if (!insert_ayah) return fail(insert_ayah.error());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& record = records[i];
    if (auto bound = insert_ayah->bind_all(record.surah, record.ayah, record.text, rows[i].norm,
                                           rows[i].page, rows[i].juz, rows[i].simple_norm);
        !bound)
      return bound;
    if (auto done = insert_ayah->run(); !done) return done;
  }
  // The forms are stamped with the Simple Clean digest, while the content record and the source
  // row below use the Uthmani digest.
  if (auto done = write_forms(conn, refs, rows, simple.sha256); !done) return done;

  if (auto counted = record_content(conn, ContentPart::Text, {}, uthmani.sha256); !counted)
    return counted;
  return write_source(conn, bundle_source(kTextSource), uthmani.sha256, kTextVersion);
}

// simple_norm is computed first because ayah_search_forms takes it alongside the shown text.
AyahRow search_row(const TanzilAyah& shown, const TanzilAyah& simple) {
  AyahRow row;
  row.norm = normalise_arabic(shown.text);
  row.simple_norm = normalise_arabic(simple.text);
  row.forms = ayah_search_forms(shown.surah, shown.ayah, shown.text, row.simple_norm);
  return row;
}

}  // namespace

Result<void> import_text(DbState& db, TextFile uthmani, TextFile simple) {
  auto records = parse_tanzil(uthmani.bytes);
  if (!records) return fail(records.error());

  const auto& map = compiled_page_map();
  if (!map) return fail(map.error());
  std::vector<AyahRef> order;
  order.reserve(records->size());
  for (const auto& record : *records) order.push_back({record.surah, record.ayah});
  // Runs before the Simple Clean check, so a misordered Uthmani file fails with the page map's
  // error.
  if (auto checked = check_order(*map, order); !checked) return checked;
  auto simple_records = parse_simple(simple.bytes, order);
  if (!simple_records) return fail(simple_records.error());

  // Everything the transaction writes is computed first, so the lock is held only for
  // the writes themselves.
  std::vector<AyahRow> rows;
  rows.reserve(records->size());
  for (std::size_t i = 0; i < records->size(); ++i) {
    const auto& record = (*records)[i];
    AyahRow row = search_row(record, (*simple_records)[i]);
    // Read after check_order has accepted the whole order; the optional results are dereferenced
    // without a further check.
    row.page = *map->page_of(record.surah, record.ayah);
    row.juz = *map->juz_of(record.surah, record.ayah);
    rows.push_back(std::move(row));
  }

  const auto& surahs = compiled_surah_meta();
  if (!surahs) return fail(surahs.error());

  // The lock is taken only once every row is computed.
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  return (*conn)->transaction(
      [&]() { return write_rows(**conn, *surahs, *records, order, rows, uthmani, simple); });
}

// Returns false, not an error, when no stamp is stored, when the stamp differs, or when the index
// or column has lost rows.
Result<bool> search_forms_current(Connection& db, std::string_view simple_sha256) {
  auto stmt = db.prepare(kGetMeta);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(kFormsKey); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // No meta row means the forms were never built by a program that stamps them.
  if (!*row) return false;
  auto value = stmt->text(0);
  if (!value) return fail(value.error());
  if (*value != forms_stamp(simple_sha256)) return false;
  // Rows taken from the index or the column since count as damage.
  auto complete = db.prepare(kFormsComplete);
  if (!complete) return fail(complete.error());
  auto answer = complete->step();
  if (!answer) return fail(answer.error());
  auto same = complete->integer(0);
  if (!same) return fail(same.error());
  return *same != 0;
}

Result<void> import_search_forms(DbState& db, TextFile simple) {
  // Unlike import_text, this holds the lock for the whole run, including reading the stored ayat
  // and computing the forms.
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;

  std::vector<TanzilAyah> stored;
  std::vector<AyahRef> order;
  {
    auto stmt = c.prepare(kStoredAyat);
    if (!stmt) return fail(stmt.error());
    auto walked = stmt->each([&]() -> Result<void> {
      auto surah = stmt->integer(0);
      auto ayah = stmt->integer(1);
      auto text = stmt->text(2);
      if (auto e = first_error(surah, ayah, text)) return fail(*e);
      // Stored surah and ayah numbers are narrowed to 16 bits without a range check.
      stored.push_back({std::move(*text), static_cast<std::uint16_t>(*surah),
                        static_cast<std::uint16_t>(*ayah)});
      order.push_back({stored.back().surah, stored.back().ayah});
      return {};
    });
    if (!walked) return fail(walked.error());
  }
  auto simple_records = parse_simple(simple.bytes, order);
  if (!simple_records) return fail(simple_records.error());
  std::vector<AyahRow> rows;
  rows.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    rows.push_back(search_row(stored[i], (*simple_records)[i]));
  }

  // Only simple_norm, the index and the stamp change; text, norm, page and juz stay as they were
  // stored.
  return c.transaction([&]() -> Result<void> {
    auto update = c.prepare(kUpdateSimple);
    if (!update) return fail(update.error());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (auto bound = update->bind_all(order[i].surah, order[i].ayah, rows[i].simple_norm); !bound)
        return bound;
      if (auto done = update->run(); !done) return done;
    }
    return write_forms(c, order, rows, simple.sha256);
  });
}

}  // namespace lumara
