/*
 * Answers the reading commands from the database and from JSON documents linked into the program.
 * surah_names pairs the chosen language's meanings with the shared transliterations by index. ayat
 * merges two ordered reads, the ayat rows with their translation and star and the tajweed spans,
 * into JSON text written directly. The other commands build nlohmann JSON values. Each command
 * takes the Db lock through db.lock() and holds it until it returns.
 */
#include "core/reading.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_text.h"
#include "core/locale.h"
#include "core/translation_sources.h"

extern "C" {
// Byte arrays linked into the program with separate lengths; doc() views them without copying.
extern const unsigned char surah_names_id[];
extern const unsigned int surah_names_id_len;
extern const unsigned char surah_names_en[];
extern const unsigned int surah_names_en_len;
extern const unsigned char surah_names_ms[];
extern const unsigned int surah_names_ms_len;
extern const unsigned char surah_names_tr[];
extern const unsigned int surah_names_tr_len;
extern const unsigned char surah_names_fr[];
extern const unsigned int surah_names_fr_len;
extern const unsigned char surah_names_bn[];
extern const unsigned int surah_names_bn_len;
extern const unsigned char surah_names_ru[];
extern const unsigned int surah_names_ru_len;
extern const unsigned char surah_names_zh_Hans[];
extern const unsigned int surah_names_zh_Hans_len;
extern const unsigned char lumara_surahs_json[];
extern const unsigned int lumara_surahs_json_len;
}

namespace lumara {
namespace {

std::string_view doc(const unsigned char* bytes, unsigned int length) {
  return {reinterpret_cast<const char*>(bytes), length};
}

struct NamesDoc {
  std::string_view locale;
  std::string_view text;
};

// Built once on first use; each view points into the linked arrays, which live for the whole run.
const std::array<NamesDoc, 8>& meaning_docs() {
  static const std::array<NamesDoc, 8> docs{{
      {"id", doc(surah_names_id, surah_names_id_len)},
      {"en", doc(surah_names_en, surah_names_en_len)},
      {"ms", doc(surah_names_ms, surah_names_ms_len)},
      {"tr", doc(surah_names_tr, surah_names_tr_len)},
      {"fr", doc(surah_names_fr, surah_names_fr_len)},
      {"bn", doc(surah_names_bn, surah_names_bn_len)},
      {"ru", doc(surah_names_ru, surah_names_ru_len)},
      {"zh-Hans", doc(surah_names_zh_Hans, surah_names_zh_Hans_len)},
  }};
  return docs;
}

// The record shapes read from the documents; any other member is ignored.
struct Meaning {
  std::int64_t n;
  std::string meaning;
};
struct Translit {
  std::int64_t n;
  std::string translit;
  std::string translit_intl;
};

// Every nlohmann JSON exception, whether a parse error, a missing member or a wrong type, becomes
// an invalid error with `prefix` in front. A document without `list_key` fails the same way.
template <class Record, class Fill>
Result<std::vector<Record>> parse_list(std::string_view text, const char* list_key,
                                       const std::string& prefix, Fill fill) {
  try {
    const auto parsed = nlohmann::json::parse(text);
    std::vector<Record> out;
    for (const auto& item : parsed.at(list_key)) out.push_back(fill(item));
    return out;
  } catch (const nlohmann::json::exception& e) {
    return fail(CoreError::invalid(prefix + e.what()));
  }
}

}  // namespace

// Both documents are parsed again on every call; nothing is cached.
Result<Json> surah_names(const std::string& locale) {
  const NamesDoc* names_doc = nullptr;
  for (const auto& candidate : meaning_docs()) {
    if (candidate.locale == locale) names_doc = &candidate;
  }
  if (names_doc == nullptr) return fail(CoreError::invalid("unknown locale: " + locale));

  const std::string file = "surah-names/" + locale + ".json: ";
  auto names = parse_list<Meaning>(names_doc->text, "names", file, [](const nlohmann::json& item) {
    return Meaning{item.at("n").get<std::int64_t>(), item.at("meaning").get<std::string>()};
  });
  if (!names) return fail(names.error());
  auto surahs = parse_list<Translit>(doc(lumara_surahs_json, lumara_surahs_json_len), "surahs",
                                     "surahs.json: ", [](const nlohmann::json& item) {
                                       return Translit{item.at("n").get<std::int64_t>(),
                                                       item.at("translit").get<std::string>(),
                                                       item.at("translit_intl").get<std::string>()};
                                     });
  if (!surahs) return fail(surahs.error());

  // The two lists are paired by index, so their lengths must match and each pair must carry the
  // same n.
  if (names->size() != surahs->size()) {
    return fail(CoreError::invalid(file + std::to_string(names->size()) + " names, not " +
                                   std::to_string(surahs->size())));
  }
  // Indonesian and Malay get the local transliteration; every other language gets the
  // international one.
  const bool local_spelling = locale == "id" || locale == "ms";
  Json out = Json::array();
  for (size_t i = 0; i < names->size(); ++i) {
    const auto& name = (*names)[i];
    const auto& surah = (*surahs)[i];
    if (name.n != surah.n) {
      return fail(CoreError::invalid(file + "surah " + std::to_string(name.n) + " out of order"));
    }
    out.push_back(Json{{"n", surah.n},
                       {"translit", local_spelling ? surah.translit : surah.translit_intl},
                       {"meaning", name.meaning}});
  }
  return out;
}

// A language with no translation of its own reads the "id" translation.
Result<std::string> current_translation_key(Connection& db) {
  auto locale = current_locale(db);
  if (!locale) return fail(locale.error());
  const auto* source = translation_for_locale(*locale);
  if (source == nullptr) source = translation_for_locale("id");
  return std::string(source->key);
}

Result<Json> surahs(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare(
      "SELECT n, name_ar, revelation, ayat_count, start_page FROM surahs ORDER BY n");
  if (!stmt) return fail(stmt.error());
  Json out = Json::array();
  auto walked = stmt->each([&]() -> Result<void> {
    auto n = stmt->integer(0);
    auto name = stmt->text(1);
    auto revelation = stmt->text(2);
    auto count = stmt->integer(3);
    auto start = stmt->integer(4);
    // first_error returns the first failed column, and each() then stops at that error.
    if (auto e = first_error(n, name, revelation, count, start)) return fail(*e);
    out.push_back(Json{{"n", *n},
                       {"name_ar", *name},
                       {"revelation", *revelation},
                       {"ayat_count", *count},
                       {"start_page", *start}});
    return {};
  });
  if (!walked) return fail(walked.error());
  return out;
}

namespace {

// The tajweed spans of a run of ayat in ayah and start order. Rule names repeat
// thousands of times in a long surah, so each distinct one is quoted once.
struct AyatSpans {
  struct Span {
    std::int64_t ayah, start, end;
    std::size_t rule;  // into `rules`
  };
  std::vector<Span> spans;
  std::vector<std::string> rules;  // quoted as JSON strings
};

// The result is sorted by ayah, then start. Spans with the same ayah and start keep the order in
// which the statement returned them.
Result<AyatSpans> ayat_spans(Connection& conn, std::uint16_t surah, std::uint16_t from,
                             std::uint16_t to) {
  // The index gives ayah order; the order within an ayah is set here, which is cheaper
  // than a sort by the statement.
  auto stmt = conn.query(
      "SELECT ayah, rule, start, \"end\" FROM tajweed WHERE surah = ?1 AND ayah BETWEEN ?2 AND ?3 "
      "ORDER BY ayah",
      surah, from, to);
  if (!stmt) return fail(stmt.error());
  AyatSpans out;
  // names holds each distinct rule unquoted for lookup, and out.rules holds the same rule quoted
  // at the same index. Span::rule indexes both.
  std::vector<std::string> names;
  auto walked = stmt->each([&]() -> Result<void> {
    auto ayah = stmt->integer(0);
    auto rule = stmt->text_view(1);
    auto start = stmt->integer(2);
    auto end = stmt->integer(3);
    if (auto e = first_error(ayah, rule, start, end)) return fail(*e);
    // Linear search over the distinct rules read so far; a new rule is appended, and its index is
    // the old size.
    auto known = std::find(names.begin(), names.end(), *rule);
    if (known == names.end()) {
      known = names.insert(names.end(), std::string(*rule));
      append_json_string(out.rules.emplace_back(), *rule);
    }
    out.spans.push_back({*ayah, *start, *end, static_cast<std::size_t>(known - names.begin())});
    return {};
  });
  if (!walked) return fail(walked.error());
  // Example: rows (2,10), (1,5), (1,0) come out as (1,0), (1,5), (2,10). A stable sort keeps the
  // statement's order for spans with an equal ayah and start.
  std::stable_sort(out.spans.begin(), out.spans.end(), [](const auto& x, const auto& y) {
    return std::tie(x.ayah, x.start) < std::tie(y.ayah, y.start);
  });
  return out;
}

}  // namespace

Result<RawJson> ayat(DbState& db, std::uint16_t surah, std::uint16_t from, std::uint16_t to,
                     bool tajweed) {
  // At most 301 ayat, since to - from may be 300. `to` is not checked against the surah's length,
  // so a run past the end simply returns fewer rows.
  if (surah < 1 || surah > 114 || from < 1 || from > to || to - from > 300) {
    return fail(CoreError::invalid("bad range"));
  }
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // The translation key is read on the same connection, under the lock already held.
  auto key = current_translation_key(**conn);
  if (!key) return fail(key.error());

  AyatSpans spans;
  if (tajweed) {
    auto read = ayat_spans(**conn, surah, from, to);
    if (!read) return fail(read.error());
    spans = std::move(*read);
  }
  // With the LEFT JOINs, an ayah without a translation row still appears with NULL text and
  // footnotes. The last column is 1 when a star exists and 0 otherwise.
  auto rows = (*conn)->query(
      "SELECT a.surah, a.ayah, a.text, a.page, a.juz, t.text, t.footnotes, (s.surah IS NOT NULL) "
      "FROM ayat a LEFT JOIN translations t ON t.key = ?4 AND t.surah = a.surah AND t.ayah = "
      "a.ayah "
      "LEFT JOIN starred s ON s.surah = a.surah AND s.ayah = a.ayah "
      "WHERE a.surah = ?1 AND a.ayah BETWEEN ?2 AND ?3 ORDER BY a.ayah",
      surah, from, to, *key);
  if (!rows) return fail(rows.error());

  JsonText out;
  // About 1 KiB per ayah is reserved up front; the string grows past that if needed.
  out.reserve(static_cast<std::size_t>(to - from + 1) * 1024);
  out.begin_array();
  // The cursor only moves forward: each row takes the spans of its own ayah, and the next row
  // starts where this one stopped.
  auto span = spans.spans.begin();  // rows and spans both come in ayah order
  auto walked = rows->each([&]() -> Result<void> {
    auto s = rows->integer(0);
    auto a = rows->integer(1);
    auto text = rows->text_view(2);
    auto page = rows->integer(3);
    auto juz = rows->integer(4);
    auto starred = rows->integer(7);
    if (auto e = first_error(s, a, text, page, juz, starred)) return fail(*e);
    out.begin_object();
    out.key("surah").value(*s).key("ayah").value(*a).key("arabic").value(*text);
    out.key("page").value(*page).key("juz").value(*juz);
    // Columns 5 and 6 are written the same way: JSON null when the LEFT JOIN found no translation,
    // otherwise the escaped text.
    for (const auto& [column, name] : {std::pair{5, "translation"}, std::pair{6, "footnotes"}}) {
      out.key(name);
      if (rows->is_null(column)) {
        out.null();
        continue;
      }
      auto value = rows->text_view(column);
      if (!value) return fail(value.error());
      out.value(*value);
    }
    out.key("starred").boolean(*starred != 0);
    out.key("tajweed").begin_array();
    // Spans of an ayah below the current one are passed over. Example: rows 1, 2 and 4 with spans
    // for ayah 3 skip those spans when row 4 is reached.
    for (; span != spans.spans.end() && span->ayah <= *a; ++span) {
      if (span->ayah < *a) continue;  // an ayah missing from the text
      // The rule is already quoted JSON, so json() writes it without escaping it again.
      out.begin_object().key("rule").json(spans.rules[span->rule]);
      out.key("start").value(span->start).key("end").value(span->end).end_object();
    }
    out.end_array().end_object();
    return {};
  });
  if (!walked) return fail(walked.error());
  out.end_array();
  return RawJson{out.take()};
}

// A page with no row, or whose lines text does not parse, returns JSON null, not an error. Only
// the range check and database failures report errors.
Result<Json> mushaf_page(DbState& db, std::uint16_t page) {
  if (page < 1 || page > 604) return fail(CoreError::invalid("bad page"));
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->query("SELECT lines FROM mushaf_pages WHERE page = ?1", page);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return Json(nullptr);
  auto text = stmt->text(0);
  if (!text) return fail(text.error());
  // parse with exceptions off returns a discarded value instead of throwing, which the next line
  // maps to null.
  Json lines = Json::parse(*text, nullptr, false);
  if (lines.is_discarded()) return Json(nullptr);
  return lines;
}

}  // namespace lumara
