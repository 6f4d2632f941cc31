/*
 * Reads, checks and writes a per-surah reciter's timing record. load_timing reads the whole file
 * under a size cap and hands the text to parse_timing, which accepts the keyed object or a bare
 * six-value array, requires the expected read number, and checks both the in-force and the service
 * lists of all 114 surahs through parse_lists and timing_list_fits. timing_json writes the record
 * back in object form only, and write_timing stores it through write_through_part, which fills a
 * sibling file with the extension "part" and then renames it over the target.
 */
#include "audio/timing.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

namespace lumara {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

constexpr std::size_t kSurahs = 114;

// Every element must be a pair of unsigned integers that fit in 32 bits; a negative number, a
// fraction or 4294967296 turns the whole list into nullopt. Order and range are left to
// timing_list_fits.
std::optional<TimingList> parse_list(const json& value) {
  if (!value.is_array()) return std::nullopt;
  TimingList list;
  list.reserve(value.size());
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2) return std::nullopt;
    std::array<std::uint32_t, 2> times{};
    for (std::size_t i = 0; i < 2; ++i) {
      if (!pair[i].is_number_unsigned()) return std::nullopt;
      const auto ms = pair[i].get<std::uint64_t>();
      if (ms > 0xFFFF'FFFFu) return std::nullopt;
      times[i] = static_cast<std::uint32_t>(ms);
    }
    list.push_back(times);
  }
  return list;
}

// 114 lists, each empty or fitting its surah.
std::optional<std::vector<TimingList>> parse_lists(const json& value,
                                                   std::span<const std::uint16_t> counts) {
  // counts must hold 114 entries, which parse_timing checks before calling. An empty list passes
  // as an untimed surah, any other must fit counts[i] exactly, and one bad surah rejects the whole
  // set.
  if (!value.is_array() || value.size() != kSurahs) return std::nullopt;
  std::vector<TimingList> lists;
  lists.reserve(kSurahs);
  for (std::size_t i = 0; i < kSurahs; ++i) {
    auto list = parse_list(value[i]);
    if (!list) return std::nullopt;
    if (!list->empty() && !timing_list_fits(*list, counts[i])) return std::nullopt;
    lists.push_back(std::move(*list));
  }
  return lists;
}

std::optional<std::vector<std::string>> parse_texts(const json& value) {
  if (!value.is_array() || value.size() != kSurahs) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(kSurahs);
  for (const auto& text : value) {
    if (!text.is_string()) return std::nullopt;
    texts.push_back(text.get<std::string>());
  }
  return texts;
}

json list_json(const TimingList& list) {
  json out = json::array();
  for (const auto& pair : list) out.push_back(json::array({pair[0], pair[1]}));
  return out;
}

}  // namespace

// Each pair is compared only with the one before it, so ayat may overlap: for two ayat
// [[0,5000],[4800,9000]] fits, while [[0,5000],[4800,5000]] fails because the second end does not
// exceed the first.
bool timing_list_fits(const TimingList& list, std::uint16_t ayat) {
  if (list.size() != ayat) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto [start, end] = list[i];
    if (start >= end || end > kTimingMaxMs) return false;
    if (i > 0 && (start <= list[i - 1][0] || end <= list[i - 1][1])) return false;
  }
  return true;
}

std::optional<Timing> parse_timing(std::string_view text, std::uint16_t read,
                                   std::span<const std::uint16_t> ayah_counts) {
  if (ayah_counts.size() != kSurahs) return std::nullopt;
  // With exceptions off, malformed text becomes a discarded value rather than a throw.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;

  // The six values in declared order, from either form.
  std::array<const json*, 6> field{};
  static constexpr std::array<const char*, 6> kKeys = {"read",   "surahs", "host",
                                                       "origin", "sha256", "index"};
  // The object form needs all six keys and ignores any extra ones; the array form must hold
  // exactly six values in kKeys order.
  if (doc.is_object()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      auto found = doc.find(kKeys[i]);
      if (found == doc.end()) return std::nullopt;
      field[i] = &*found;
    }
  } else if (doc.is_array() && doc.size() == kKeys.size()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) field[i] = &doc[i];
  } else {
    return std::nullopt;
  }

  // The read number is compared at 64 bits, so a stored 65543 cannot pass as 7 through truncation.
  if (!field[0]->is_number_unsigned() || field[0]->get<std::uint64_t>() != read) {
    return std::nullopt;
  }
  auto surahs = parse_lists(*field[1], ayah_counts);
  auto host = parse_lists(*field[2], ayah_counts);
  auto origin = parse_texts(*field[3]);
  auto digests = parse_texts(*field[4]);
  if (!surahs || !host || !origin || !digests || !field[5]->is_string()) return std::nullopt;

  return Timing{
      .read = read,
      .surahs = std::move(*surahs),
      .host = std::move(*host),
      .origin = std::move(*origin),
      .sha256 = std::move(*digests),
      .index = field[5]->get<std::string>(),
  };
}

std::optional<Timing> load_timing(const fs::path& folder, std::uint16_t read,
                                  std::span<const std::uint16_t> ayah_counts) {
  const fs::path file = folder / kTimingFile;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kTimingFileLimit) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(size));
  // gcount catches a file that shrank after file_size, and the peek catches one that grew, whose
  // extra bytes would otherwise go unread.
  if (static_cast<std::uintmax_t>(in.gcount()) != size ||
      in.peek() != std::ifstream::traits_type::eof()) {
    return std::nullopt;  // the file changed under us; take it as absent
  }
  return parse_timing(text, read, ayah_counts);
}

std::string timing_json(const Timing& timing) {
  // ordered_json keeps insertion order, so the keys come out as read, surahs, host, origin,
  // sha256, index, the same order parse_timing reads from the array form.
  nlohmann::ordered_json out;
  out["read"] = timing.read;
  json surahs = json::array();
  for (const auto& list : timing.surahs) surahs.push_back(list_json(list));
  json host = json::array();
  for (const auto& list : timing.host) host.push_back(list_json(list));
  out["surahs"] = std::move(surahs);
  out["host"] = std::move(host);
  out["origin"] = timing.origin;
  out["sha256"] = timing.sha256;
  out["index"] = timing.index;
  return out.dump();
}

Result<void> write_timing(const fs::path& folder, const Timing& timing) {
  std::string text;
  try {
    text = timing_json(timing);
  } catch (const json::exception& e) {
    return fail(CoreError::invalid(std::string("timing: ") + e.what()));
  }
  return write_through_part(folder / kTimingFile, text);
}

Result<void> write_through_part(const fs::path& final_path, std::string_view bytes) {
  fs::path part = final_path;
  // For timing.json this gives timing.part in the same folder; a name without an extension simply
  // gains ".part".
  part.replace_extension(".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return fail(CoreError::io(part.string() + ": " + std::strerror(errno)));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const std::string why = std::strerror(errno);
      std::error_code ignored;
      // After a failed write the partial part file is removed and the final file is untouched.
      fs::remove(part, ignored);
      return fail(CoreError::io(part.string() + ": " + why));
    }
  }
  std::error_code ec;
  fs::rename(part, final_path, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(part, ec);
    return fail(CoreError::io(final_path.string() + ": " + why));
  }
  return {};
}

}  // namespace lumara
