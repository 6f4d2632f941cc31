#include "setup/text_import.h"

#include <vector>

#include "core/content.h"
#include "core/sources.h"
#include "text/arabic.h"
#include "text/page_map.h"
#include "text/surah_meta.h"
#include "text/tanzil.h"

namespace lumara {
namespace {

constexpr const char* kClear =
    "DELETE FROM ayat; DELETE FROM surahs; DELETE FROM tajweed; "
    "DELETE FROM sources WHERE id IN ('tanzil-uthmani','tajweed-dunvel-hafs');";

constexpr std::string_view kInsertSurah =
    "INSERT INTO surahs (n, name_ar, name_translit, name_en, meaning_id, revelation, "
    "ayat_count, start_page) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";

constexpr std::string_view kInsertAyah =
    "INSERT INTO ayat (surah, ayah, text, norm, page, juz) VALUES (?1,?2,?3,?4,?5,?6)";

struct AyahRow {
  std::string norm;
  std::uint16_t page = 0;
  std::uint16_t juz = 0;
};

Result<void> write_rows(Connection& conn, const std::vector<SurahMeta>& surahs,
                        const std::vector<TanzilAyah>& records, const std::vector<AyahRow>& rows,
                        std::string_view sha256) {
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
                                           rows[i].page, rows[i].juz);
        !bound)
      return bound;
    if (auto done = insert_ayah->run(); !done) return done;
  }

  if (auto counted = record_content(conn, ContentPart::Text, {}, sha256); !counted) return counted;
  return write_source(conn, bundle_source(kTextSource), sha256, kTextVersion);
}

}  // namespace

Result<void> import_text(DbState& db, std::span<const std::uint8_t> bytes,
                         std::string_view sha256) {
  auto records = parse_tanzil(bytes);
  if (!records) return fail(records.error());

  const auto& map = compiled_page_map();
  if (!map) return fail(map.error());
  std::vector<AyahRef> order;
  order.reserve(records->size());
  for (const auto& record : *records) order.push_back({record.surah, record.ayah});
  if (auto checked = check_order(*map, order); !checked) return checked;

  // Everything the transaction writes is computed first, so the lock is held only for
  // the writes themselves.
  std::vector<AyahRow> rows;
  rows.reserve(records->size());
  for (const auto& record : *records) {
    rows.push_back({normalise_arabic(record.text), *map->page_of(record.surah, record.ayah),
                    *map->juz_of(record.surah, record.ayah)});
  }

  const auto& surahs = compiled_surah_meta();
  if (!surahs) return fail(surahs.error());

  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  return (*conn)->transaction(
      [&]() { return write_rows(**conn, *surahs, *records, rows, sha256); });
}

}  // namespace lumara
