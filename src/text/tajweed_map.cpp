/*
 * Loads the per-ayah tajweed edit table and moves span offsets through those edits.
 * TajweedEdits::parse reads an object keyed "surah:ayah", whose values are lists of [position,
 * old_count, new_count] in strictly increasing position order. for_ayah returns one ayah's list.
 * map_point shifts a start or end offset by the edits before it, and map_tajweed_span maps both
 * ends, then rejects spans that collapse or run past the given length.
 */
#include "text/tajweed_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

// The shipped tajweed edit table, compiled in at build time.
extern "C" const unsigned char lumara_text_tajweed_edits_json[];
extern "C" const unsigned int lumara_text_tajweed_edits_json_len;

namespace lumara {
namespace {

using nlohmann::json;

// is_kept_tajweed_rule searches this list linearly for an exact, case-sensitive match.
constexpr std::array<std::string_view, 18> kKeptRules = {
    "ghunnah",
    "hamzat_wasl",
    "idghaam_ghunnah",
    "idghaam_mutajanisayn",
    "idghaam_mutaqaribayn",
    "idghaam_no_ghunnah",
    "idghaam_shafawi",
    "ikhfa",
    "ikhfa_shafawi",
    "iqlab",
    "lam_shamsiyyah",
    "madd_2",
    "madd_246",
    "madd_6",
    "madd_munfasil",
    "madd_muttasil",
    "qalqalah",
    "silent",
};

std::optional<std::uint16_t> parse_u16(std::string_view digits) {
  std::uint16_t value = 0;
  const auto* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // stop != end rejects trailing characters such as "4 ", and a value above 65535 is reported as
  // an error.
  if (digits.empty() || error != std::errc{} || stop != end || digits.front() == '+') {
    return std::nullopt;
  }
  return value;
}

// "2:4" → 2:4.
std::optional<AyahRef> parse_key(std::string_view key) {
  // Only the first colon splits the key, so "2:4:1" leaves "4:1" as the ayah and fails.
  const std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto surah = parse_u16(key.substr(0, colon));
  const auto ayah = parse_u16(key.substr(colon + 1));
  // No range check is made here, so "0:0" parses.
  if (!surah || !ayah) return std::nullopt;
  return AyahRef{*surah, *ayah};
}

std::optional<std::uint32_t> read_u32(const json& value) {
  // Negative and fractional numbers are rejected.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

// Shared walk of both mappings. `s` sums (new - old) over the edits wholly before the
// point; the first edit that is not decides.
template <bool kEnd>
std::int64_t map_point(std::span<const TajweedEdit> edits, std::uint32_t point) {
  // Signed 64-bit arithmetic lets the running sum go negative without wrapping.
  const std::int64_t x = point;
  std::int64_t s = 0;
  for (const auto& edit : edits) {
    const std::int64_t p = edit.position;
    const std::int64_t old_count = edit.old_count;
    const std::int64_t new_count = edit.new_count;
    // An edit counts as wholly before when it starts before x and its old stretch ends at or
    // before x. With the edit {3, 2, 0} and point 10, s becomes -2 and the result is 8.
    const bool wholly_before = p < x && p + old_count <= x;
    if (wholly_before) {
      s += new_count - old_count;
      continue;
    }
    // A point before the edit, or at the start of a non-empty replaced stretch, moves only by the
    // edits already passed.
    if (x < p || (x == p && old_count > 0)) return x + s;
    // Inside the edited stretch, or exactly at a pure insertion.
    return kEnd ? p + s : p + s + new_count;
  }
  // A point past every edit moves by their total difference.
  return x + s;
}

}  // namespace

Result<TajweedEdits> TajweedEdits::parse(std::string_view text) {
  const auto broken = [] { return fail(CoreError::invalid("the tajweed edits do not parse")); };
  // With exceptions off, malformed text yields a discarded value, which fails the object check.
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return broken();

  TajweedEdits table;
  for (const auto& [key, list] : doc.items()) {
    const auto ayah = parse_key(key);
    if (!ayah || !list.is_array()) return broken();
    std::vector<TajweedEdit> edits;
    edits.reserve(list.size());
    for (const auto& triple : list) {
      if (!triple.is_array() || triple.size() != 3) return broken();
      const auto position = read_u32(triple[0]);
      const auto old_count = read_u32(triple[1]);
      const auto new_count = read_u32(triple[2]);
      if (!position || !old_count || !new_count) return broken();
      // Positions must strictly increase, because map_point stops at the first edit that is not
      // wholly before the point.
      if (!edits.empty() && *position <= edits.back().position) return broken();
      edits.push_back({*position, *old_count, *new_count});
    }
    // Keys that parse to the same ayah, such as "2:4" and "02:4", are rejected as duplicates.
    if (!table.edits_.emplace(*ayah, std::move(edits)).second) return broken();
  }
  return table;
}

std::span<const TajweedEdit> TajweedEdits::for_ayah(AyahRef ayah) const {
  const auto found = edits_.find(ayah);
  // An ayah without edits gets an empty list, which maps every offset to itself.
  if (found == edits_.end()) return {};
  return found->second;
}

const Result<TajweedEdits>& compiled_tajweed_edits() {
  static const Result<TajweedEdits> table = TajweedEdits::parse(
      std::string_view(reinterpret_cast<const char*>(lumara_text_tajweed_edits_json),
                       lumara_text_tajweed_edits_json_len));
  return table;
}

bool is_kept_tajweed_rule(std::string_view rule) {
  return std::find(kKeptRules.begin(), kKeptRules.end(), rule) != kKeptRules.end();
}

std::int64_t map_tajweed_start(std::span<const TajweedEdit> edits, std::uint32_t start) {
  return map_point<false>(edits, start);
}

std::int64_t map_tajweed_end(std::span<const TajweedEdit> edits, std::uint32_t end) {
  return map_point<true>(edits, end);
}

std::optional<TajweedSpan> map_tajweed_span(std::span<const TajweedEdit> edits, std::uint64_t start,
                                            std::uint64_t end, std::uint64_t length) {
  // Empty and reversed spans are rejected.
  if (start >= end) return std::nullopt;
  // Offsets this large cannot fit any ayah once mapped; they also keep the
  // arithmetic below far from overflow.
  if (end > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const std::int64_t mapped_start = map_tajweed_start(edits, static_cast<std::uint32_t>(start));
  const std::int64_t mapped_end = map_tajweed_end(edits, static_cast<std::uint32_t>(end));
  // A span lying wholly inside replaced text collapses here. For example, [5, 6) under the edit
  // {4, 3, 1} maps to start 5 and end 4.
  if (mapped_start < 0 || mapped_start >= mapped_end) return std::nullopt;
  // The mapped end may not pass `length`.
  if (static_cast<std::uint64_t>(mapped_end) > length) return std::nullopt;
  return TajweedSpan{static_cast<std::uint32_t>(mapped_start),
                     static_cast<std::uint32_t>(mapped_end)};
}

}  // namespace lumara
