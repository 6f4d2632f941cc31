#include "search/arabic_search.h"

#include "text/arabic.h"
#include "util/utf8.h"

namespace lumara {
namespace {

constexpr std::string_view kArabicSearch =
    "SELECT a.surah, a.ayah, a.page, a.text, coalesce(t.text, '') FROM ayat a "
    "LEFT JOIN translations t ON t.key = ?3 AND t.surah = a.surah AND t.ayah = a.ayah "
    "WHERE a.norm LIKE ?1 ORDER BY a.surah, a.ayah LIMIT ?2";

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = utf8::next(text, pos);
    if (!c || !utf8::is_white_space(*c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> arabic_pattern(std::string_view query) {
  std::string normalised = normalise_arabic(query);
  std::erase_if(normalised, [](char c) { return c == '%' || c == '_'; });
  if (is_blank(normalised)) return std::nullopt;
  return "%" + normalised + "%";
}

Result<SearchResult> search_arabic(Connection& db, std::string_view query, std::string_view key) {
  SearchResult result;
  const auto pattern = arabic_pattern(query);
  if (!pattern) return result;

  auto stmt = db.prepare(kArabicSearch);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(*pattern, kMaxArabicHits, key); !bound)
    return fail(bound.error());
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto surah = stmt->integer(0);
    auto ayah = stmt->integer(1);
    auto page = stmt->integer(2);
    auto arabic = stmt->text(3);
    auto translation = stmt->text(4);
    if (auto e = first_error(surah, ayah, page, arabic, translation)) return fail(*e);
    result.hits.push_back({static_cast<std::uint16_t>(*surah), static_cast<std::uint16_t>(*ayah),
                           static_cast<std::uint16_t>(*page), std::move(*arabic),
                           std::move(*translation)});
  }
  return result;
}

}  // namespace lumara
