/*
 * Parses the compiled-in page-map JSON into per-surah ayah counts and the start ayat of each page
 * and juz, then works out the page and juz of every ayah in canonical order. `parse` must read the
 * counts first, because `read_starts` checks each entry with `contains`, which depends on
 * `counts_`. `assign_pages` runs last, once both start lists are filled. Lookups turn (surah,
 * ayah) into a 1-based global number through `first_global_` and index `page_` and `juz_` with it;
 * `ayah_at` reverses that with a binary search.
 */
#include "text/page_map.h"

#include <string>

#include <nlohmann/json.hpp>

// The shipped page-map document, compiled in at build time.
extern "C" const unsigned char lumara_text_page_map_json[];
extern "C" const unsigned int lumara_text_page_map_json_len;

namespace lumara {
namespace {

using nlohmann::json;

// Only unsigned JSON numbers up to 65535 are accepted; negative, fractional, non-numeric or larger
// values give nullopt.
std::optional<std::uint16_t> read_u16(const json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(number);
}

std::optional<AyahRef> read_pair(const json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const auto surah = read_u16(value[0]);
  const auto ayah = read_u16(value[1]);
  if (!surah || !ayah) return std::nullopt;
  return AyahRef{*surah, *ayah};
}

std::string ref_text(AyahRef ref) {
  return std::to_string(ref.surah) + ":" + std::to_string(ref.ayah);
}

CoreError broken(std::string_view why) {
  return CoreError::invalid("page map: " + std::string(why));
}

// Reads a list of `expected` ayah starts that begins at 1:1 and strictly increases.
Result<std::vector<AyahRef>> read_starts(const json& doc, const char* key, std::size_t expected,
                                         const PageMap& map) {
  const auto found = doc.find(key);
  if (found == doc.end() || !found->is_array() || found->size() != expected) {
    return fail(broken("\"" + std::string(key) + "\" must hold " + std::to_string(expected) +
                       " [surah, ayah] pairs"));
  }
  std::vector<AyahRef> starts;
  starts.reserve(expected);
  for (const auto& item : *found) {
    const auto pair = read_pair(item);
    if (!pair || !map.contains(pair->surah, pair->ayah)) {
      return fail(broken("\"" + std::string(key) + "\" entry " + std::to_string(starts.size() + 1) +
                         " is not an ayah"));
    }
    // The first entry must be exactly 1:1 and each later one must compare greater than the one
    // before, so [1,1], [2,6], [2,6] fails at entry 3.
    if (starts.empty() ? *pair != AyahRef{1, 1} : *pair <= starts.back()) {
      return fail(broken("\"" + std::string(key) + "\" entry " + std::to_string(starts.size() + 1) +
                         " is out of order"));
    }
    starts.push_back(*pair);
  }
  return starts;
}

}  // namespace

Result<PageMap> PageMap::parse(std::string_view text) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& error) {
    return fail(broken(error.what()));
  }
  if (!doc.is_object()) return fail(broken("not a JSON object"));

  PageMap map;
  const auto ayat = doc.find("ayat");
  if (ayat == doc.end() || !ayat->is_array() || ayat->size() != kSurahCount) {
    return fail(broken("\"ayat\" must hold " + std::to_string(kSurahCount) + " counts"));
  }
  int total = 0;
  for (const auto& item : *ayat) {
    const auto count = read_u16(item);
    if (!count || *count == 0) return fail(broken("\"ayat\" holds a count that is not positive"));
    // Records the global number of each surah's first ayah: counts 7 then 286 give 1 then 8.
    map.first_global_.push_back(static_cast<std::uint16_t>(total + 1));
    map.counts_.push_back(*count);
    total += *count;
    // No further counts are read once the total passes kAyahCount; the equality check below
    // rejects that case anyway.
    if (total > kAyahCount) break;
  }
  if (total != kAyahCount) {
    return fail(broken("\"ayat\" must sum to " + std::to_string(kAyahCount)));
  }

  // The counts must already be in `map` here, because `read_starts` validates each entry with
  // `map.contains`.
  auto pages = read_starts(doc, "pages", kPageCount, map);
  if (!pages) return fail(pages.error());
  map.page_starts_ = std::move(*pages);
  auto juz = read_starts(doc, "juz", kJuzCount, map);
  if (!juz) return fail(juz.error());
  map.juz_starts_ = std::move(*juz);

  // Fills `page_` and `juz_` with one entry per ayah, indexed by global number minus 1.
  map.assign_pages();
  return map;
}

// Walks the ayat in canonical order with one cursor in the page starts and one in the
// juz starts; each cursor moves on while the next start is at or before the ayah.
void PageMap::assign_pages() {
  page_.reserve(kAyahCount);
  juz_.reserve(kAyahCount);
  std::size_t page = 0;
  std::size_t part = 0;
  for (std::uint16_t surah = 1; surah <= kSurahCount; ++surah) {
    for (std::uint16_t ayah = 1; ayah <= counts_[surah - 1]; ++ayah) {
      const AyahRef here{surah, ayah};
      while (page + 1 < page_starts_.size() && page_starts_[page + 1] <= here) ++page;
      while (part + 1 < juz_starts_.size() && juz_starts_[part + 1] <= here) ++part;
      // The cursors are 0-based and are stored 1-based, so an ayah before the second page start
      // gets page 1.
      page_.push_back(static_cast<std::uint16_t>(page + 1));
      juz_.push_back(static_cast<std::uint16_t>(part + 1));
    }
  }
}

std::uint16_t PageMap::ayat_count(std::uint16_t surah) const {
  // A surah out of range gives 0, which makes `contains` false for every ayah in it.
  if (surah < 1 || surah > counts_.size()) return 0;
  return counts_[surah - 1];
}

bool PageMap::contains(std::uint16_t surah, std::uint16_t ayah) const {
  return ayah >= 1 && ayah <= ayat_count(surah);
}

std::optional<std::uint16_t> PageMap::global_number(std::uint16_t surah, std::uint16_t ayah) const {
  if (!contains(surah, ayah)) return std::nullopt;
  // For example, if surah 2 starts at global 8, then 2:5 gives 8 + 5 - 1 = 12.
  return static_cast<std::uint16_t>(first_global_[surah - 1] + ayah - 1);
}

std::optional<AyahRef> PageMap::ayah_at(std::uint16_t global) const {
  if (global < 1 || global > kAyahCount) return std::nullopt;
  // The last surah whose first ayah is at or before `global`.
  std::size_t low = 0;
  std::size_t high = first_global_.size();
  // Keeps first_global_[low] <= global, with `high` as the first index known to start after
  // `global`. This holds from the start because first_global_[0] is 1. With surahs starting at 1
  // and 8, global 9 ends at low 1 and gives 2:2.
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    if (first_global_[mid] <= global) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return AyahRef{static_cast<std::uint16_t>(low + 1),
                 static_cast<std::uint16_t>(global - first_global_[low] + 1)};
}

std::optional<std::uint16_t> PageMap::page_of(std::uint16_t surah, std::uint16_t ayah) const {
  const auto global = global_number(surah, ayah);
  if (!global) return std::nullopt;
  return page_[*global - 1];
}

std::optional<std::uint16_t> PageMap::juz_of(std::uint16_t surah, std::uint16_t ayah) const {
  const auto global = global_number(surah, ayah);
  if (!global) return std::nullopt;
  return juz_[*global - 1];
}

// Parsed once, on the first call, into a static. A parse failure is kept and returned on every
// later call.
const Result<PageMap>& compiled_page_map() {
  static const Result<PageMap> map = PageMap::parse(std::string_view(
      reinterpret_cast<const char*>(lumara_text_page_map_json), lumara_text_page_map_json_len));
  return map;
}

// Needs exactly kAyahCount records. Each record is compared with the next ayah in canonical order,
// and the first mismatch is reported with both references.
Result<void> check_order(const PageMap& map, std::span<const AyahRef> found) {
  if (found.size() != kAyahCount) {
    return fail(CoreError::invalid("expected " + std::to_string(kAyahCount) + " ayat, got " +
                                   std::to_string(found.size())));
  }
  std::size_t index = 0;
  for (std::uint16_t surah = 1; surah <= kSurahCount; ++surah) {
    for (std::uint16_t ayah = 1; ayah <= map.ayat_count(surah); ++ayah) {
      const AyahRef& record = found[index++];
      if (record != AyahRef{surah, ayah}) {
        return fail(CoreError::invalid("ayah " + ref_text(record) + " is out of order (expected " +
                                       ref_text({surah, ayah}) + ")"));
      }
    }
  }
  return {};
}

}  // namespace lumara
