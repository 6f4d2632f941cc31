/*
 * Imports the tajweed annotations. Under the Db lock it reads each stored ayah's length, parses
 * the JSON file into per-ayah lists of rule spans, and maps each kept rule's span through that
 * ayah's compiled edits onto the stored text. It then replaces the whole tajweed table in one
 * transaction and records the content count and the source digest. The text must be imported
 * first: ayat missing from the store are skipped, and spans are mapped against the stored lengths.
 */
#include "setup/tajweed_import.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/content.h"
#include "core/sources.h"
#include "text/tajweed_map.h"

namespace lumara {
namespace {

using nlohmann::json;

// One annotation as the file gives it, a rule name and start/end offsets, not yet checked against
// the ayah.
struct RawSpan {
  std::string rule;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

struct RawAyah {
  AyahRef ref;
  std::vector<RawSpan> annotations;
};

// A span ready to insert. `rule` borrows the string from its RawSpan, so rows stay valid only
// while the parsed file lives.
struct Row {
  AyahRef ref;
  const std::string* rule;  // points into the parsed file
  TajweedSpan span;
};

// Packs surah into the high 16 bits and ayah into the low 16. For example, surah 2, ayah 255 gives
// 0x000200FF = 131327. Callers keep both values within 0..0xFFFF, so keys cannot collide.
std::uint32_t key_of(std::int64_t surah, std::int64_t ayah) {
  return static_cast<std::uint32_t>((surah << 16) | ayah);
}

// Character lengths of the stored ayat, keyed by key_of(surah, ayah).
Result<std::unordered_map<std::uint32_t, std::uint64_t>> ayah_lengths(Connection& conn) {
  // SQLite's length() counts characters of a text, not bytes; these lengths are what
  // map_tajweed_span receives.
  auto select = conn.prepare("SELECT surah, ayah, length(text) FROM ayat");
  if (!select) return fail(select.error());
  std::unordered_map<std::uint32_t, std::uint64_t> lengths;
  auto walked = select->each([&]() -> Result<void> {
    auto surah = select->integer(0);
    auto ayah = select->integer(1);
    auto length = select->integer(2);
    if (!surah || !ayah || !length) return fail(CoreError::db("ayat holds a malformed row"));
    // Rows outside the u16 range can match no record of the file.
    if (*surah < 0 || *surah > 0xFFFF || *ayah < 0 || *ayah > 0xFFFF) return {};
    lengths[key_of(*surah, *ayah)] = static_cast<std::uint64_t>(*length);
    return {};
  });
  if (!walked) return fail(walked.error());
  return lengths;
}

// Accepts only a present, unsigned JSON integer of at most 65535. A negative, fractional, string
// or missing value returns false and leaves `out` unchanged.
bool read_u16(const json& object, const char* key, std::uint16_t& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return false;
  const auto value = found->get<std::uint64_t>();
  if (value > std::numeric_limits<std::uint16_t>::max()) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

bool read_u64(const json& object, const char* key, std::uint64_t& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return false;
  out = found->get<std::uint64_t>();
  return true;
}

Result<std::vector<RawAyah>> parse_file(std::span<const std::uint8_t> bytes) {
  const auto broken = [] { return fail(CoreError::invalid("the tajweed file does not parse")); };
  // With exceptions off, malformed JSON yields a discarded value, which is not an array, so it
  // falls into broken().
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return broken();

  std::vector<RawAyah> file;
  file.reserve(doc.size());
  for (const auto& item : doc) {
    RawAyah ayah;
    if (!item.is_object() || !read_u16(item, "surah", ayah.ref.surah) ||
        !read_u16(item, "ayah", ayah.ref.ayah)) {
      return broken();
    }
    const auto annotations = item.find("annotations");
    if (annotations == item.end() || !annotations->is_array()) return broken();
    ayah.annotations.reserve(annotations->size());
    for (const auto& annotation : *annotations) {
      RawSpan span;
      const auto rule = annotation.is_object() ? annotation.find("rule") : annotation.end();
      // Any malformed annotation rejects the whole file, not only its ayah.
      if (!annotation.is_object() || rule == annotation.end() || !rule->is_string() ||
          !read_u64(annotation, "start", span.start) || !read_u64(annotation, "end", span.end)) {
        return broken();
      }
      span.rule = rule->get<std::string>();
      ayah.annotations.push_back(std::move(span));
    }
    file.push_back(std::move(ayah));
  }
  return file;
}

Result<void> write_rows(Connection& conn, const std::vector<Row>& rows, std::string_view sha256) {
  // Runs inside the transaction opened by import_tajweed. The table is replaced, never merged with
  // earlier rows.
  if (auto cleared = conn.exec("DELETE FROM tajweed"); !cleared) return cleared;
  auto insert =
      conn.prepare("INSERT INTO tajweed (surah, ayah, rule, start, end) VALUES (?1,?2,?3,?4,?5)");
  if (!insert) return fail(insert.error());
  for (const auto& row : rows) {
    if (auto bound = insert->bind_all(row.ref.surah, row.ref.ayah, *row.rule,
                                      static_cast<std::int64_t>(row.span.start),
                                      static_cast<std::int64_t>(row.span.end));
        !bound)
      return bound;
    if (auto done = insert->run(); !done) return done;
  }
  // Recorded after every insert, so the record reflects the final rows that content_intact later
  // checks against.
  if (auto counted = record_content(conn, ContentPart::Tajweed, {}, sha256); !counted) {
    return counted;
  }
  // The source row with the digest is written last; it is the digest compared to decide whether
  // the tajweed step must run again.
  return write_source(conn, bundle_source(kTajweedSource), sha256, kTajweedVersion);
}

}  // namespace

Result<void> import_tajweed(DbState& db, std::span<const std::uint8_t> bytes,
                            std::string_view sha256) {
  // The Db lock is held from reading the lengths, through parsing, to the final write.
  auto conn = db.lock();
  if (!conn) return fail(conn.error());

  auto lengths = ayah_lengths(**conn);
  if (!lengths) return fail(lengths.error());
  // An empty ayat table means no text is installed, and every record would then be skipped.
  if (lengths->empty()) {
    return fail(CoreError::invalid("the text must be imported before the tajweed"));
  }

  auto file = parse_file(bytes);
  if (!file) return fail(file.error());
  const auto& edits = compiled_tajweed_edits();
  if (!edits) return fail(edits.error());

  std::vector<Row> rows;
  for (const auto& ayah : *file) {
    const auto length = lengths->find(key_of(ayah.ref.surah, ayah.ref.ayah));
    // Records for ayat that are not stored are dropped silently.
    if (length == lengths->end()) continue;
    const auto ayah_edits = edits->for_ayah(ayah.ref);
    // Only the first kMaxAnnotationsPerAyah annotations of an ayah are considered; later ones are
    // ignored even when their rule is kept.
    const std::size_t considered = std::min(ayah.annotations.size(), kMaxAnnotationsPerAyah);
    for (std::size_t i = 0; i < considered; ++i) {
      const auto& annotation = ayah.annotations[i];
      if (!is_kept_tajweed_rule(annotation.rule)) continue;
      const auto span =
          map_tajweed_span(ayah_edits, annotation.start, annotation.end, length->second);
      // A span that map_tajweed_span cannot place is dropped, not treated as an error.
      if (span) rows.push_back({ayah.ref, &annotation.rule, *span});
    }
  }
  // Fails before write_rows runs, so a file yielding no span never empties the existing table.
  if (rows.empty()) return fail(CoreError::invalid("the tajweed file produced no span"));

  return (*conn)->transaction([&]() { return write_rows(**conn, rows, sha256); });
}

}  // namespace lumara
