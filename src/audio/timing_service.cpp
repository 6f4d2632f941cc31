/*
 * Fetches ayah timings from the timing service and applies override lists named in a published
 * index. fetch_surah_timing downloads one surah's list and parse_service_list checks it;
 * timing_from_service builds a fresh record from 114 such lists. The index, fetched and cached by
 * fetch_index or read back by cached_index, pairs a read, a surah and a digest of the surah file
 * with an override file; apply_index first hashes surah files that lack a digest, then downloads
 * and installs each matching override and tags its origin. refresh_index_at_start runs this for
 * stored records when the cached index is a day old or missing, and ayah_span looks up one stored
 * pair.
 */
#include "audio/timing_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "audio/catalogue.h"
#include "http/file_io.h"
#include "util/sha256.h"

namespace lumara {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kSurahs = 114;

// Accepts only unsigned integers up to 4294967295; negatives, fractions and larger values give
// nullopt.
std::optional<std::uint32_t> milliseconds(const json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto ms = value.get<std::uint64_t>();
  if (ms > 0xFFFF'FFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(ms);
}

// Keeps an index-named file to one plain path segment: no slash and no leading dot, so "../x" and
// ".hidden" are refused, while "2-ab.json" passes; at most 64 characters.
bool plain_file_name(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
  });
}

// Exactly 64 hex digits of either case; apply_index lowercases before comparing.
bool hex_digest(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> read_small_file(const fs::path& file, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return text;
}

// An override list: [[start, end], ...] that fits the surah.
std::optional<TimingList> parse_override(std::string_view body, std::uint16_t ayat) {
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_array() || doc.empty()) return std::nullopt;
  TimingList list;
  for (const auto& pair : doc) {
    if (!pair.is_array() || pair.size() != 2) return std::nullopt;
    auto start = milliseconds(pair[0]);
    auto end = milliseconds(pair[1]);
    if (!start || !end) return std::nullopt;
    list.push_back({*start, *end});
  }
  if (!timing_list_fits(list, ayat)) return std::nullopt;
  return list;
}

std::string service_url(std::uint16_t surah, std::uint16_t read) {
  return timing_service_url() + "?surah=" + std::to_string(surah) + "&read=" + std::to_string(read);
}

}  // namespace

// A leading object with ayah 0 is dropped as a lead-in; each later item must number list.size() +
// 1, so ayat come as 1, 2, 3 with no gaps. For [{ayah:0},{ayah:1,…},{ayah:2,…}] the list has two
// pairs. An empty result is accepted as an untimed surah; any other length must equal ayat. Every
// failure is a BadTiming error carrying the URL.
Result<TimingList> parse_service_list(std::string_view body, std::uint16_t ayat,
                                      const std::string& url) {
  const auto bad = [&] { return fail(CoreError::coded(ErrorCode::BadTiming, url)); };
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return bad();
  TimingList list;
  std::size_t first = 0;
  if (!doc.empty() && doc[0].is_object() && doc[0].contains("ayah") && doc[0]["ayah"] == 0) {
    first = 1;  // the service's lead-in before ayah 1
  }
  for (std::size_t i = first; i < doc.size(); ++i) {
    const json& item = doc[i];
    if (!item.is_object()) return bad();
    const auto ayah = item.find("ayah");
    const auto start = item.find("start_time");
    const auto end = item.find("end_time");
    if (ayah == item.end() || start == item.end() || end == item.end()) return bad();
    if (!ayah->is_number_unsigned() || ayah->get<std::uint64_t>() != list.size() + 1) {
      return bad();
    }
    auto from = milliseconds(*start);
    auto to = milliseconds(*end);
    if (!from || !to) return bad();
    list.push_back({*from, *to});
  }
  if (!list.empty() && !timing_list_fits(list, ayat)) return bad();
  return list;
}

Result<TimingList> fetch_surah_timing(const HttpClient& client, std::uint16_t surah,
                                      std::uint16_t read, std::uint16_t ayat,
                                      const JobLinks& links) {
  const std::string url = service_url(surah, read);
  // Only the download is retried; a body that fails to parse is reported at once.
  auto body =
      with_retries(links, [&] { return fetch_limited(client, url, kTimingListCap, links.stop); });
  if (!body) return fail(body.error());
  return parse_service_list(*body, ayat, url);
}

// host keeps the service's lists while surahs may later be replaced by overrides; every origin
// starts as "read N" and every digest empty, for apply_index to fill.
Timing timing_from_service(std::uint16_t read, std::vector<TimingList> lists) {
  Timing timing;
  timing.read = read;
  timing.host = lists;
  timing.surahs = std::move(lists);
  timing.origin.assign(kSurahs, "read " + std::to_string(read));
  timing.sha256.assign(kSurahs, "");
  return timing;
}

// A malformed entry is skipped instead of failing the index; missing fields read as "" or 0 and
// then fail the checks, so an entry without a surah is dropped. read is narrowed before the range
// check, but a value above 65535 is never kept.
std::optional<TimingIndex> parse_timing_index(std::string_view body) {
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const auto updated = doc.find("updated");
  const auto entries = doc.find("entries");
  if (updated == doc.end() || !updated->is_string() || entries == doc.end() ||
      !entries->is_array()) {
    return std::nullopt;
  }
  TimingIndex index{updated->get<std::string>(), {}};
  for (const auto& entry : *entries) {
    if (!entry.is_object()) continue;
    const auto text = [&](const char* key) -> std::string {
      const auto it = entry.find(key);
      return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [&](const char* key) -> std::uint64_t {
      const auto it = entry.find(key);
      return it != entry.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
    };
    const std::uint64_t read = number("read");
    const std::uint64_t surah = number("surah");
    TimingIndexEntry kept{static_cast<std::uint16_t>(read), static_cast<std::uint16_t>(surah),
                          text("sha256"), text("timing")};
    if (text("source") != "mp3quran" || read > 0xFFFF || surah < 1 || surah > kSurahs ||
        !hex_digest(kept.sha256) || !plain_file_name(kept.timing)) {
      continue;
    }
    index.entries.push_back(std::move(kept));
  }
  return index;
}

std::optional<TimingIndex> fetch_index(const HttpClient& client, const fs::path& audio_dir) {
  const std::string base = timing_index_url();
  // An empty index URL means no index at all.
  if (base.empty()) return std::nullopt;
  auto body = fetch_limited(client, base + "/index.json", kIndexCap);
  if (!body) return std::nullopt;
  auto index = parse_timing_index(*body);
  if (!index) return std::nullopt;
  // Keeping the copy is a convenience for the next run without a connection: a failure
  // here changes nothing else.
  std::error_code ec;
  // Creating the folder lets the cached copy be written on a first run.
  fs::create_directories(audio_dir, ec);
  (void)write_through_part(audio_dir / kTimingIndexFile, *body);
  return index;
}

std::optional<TimingIndex> cached_index(const fs::path& audio_dir) {
  auto text = read_small_file(audio_dir / kTimingIndexFile, kIndexCap);
  if (!text) return std::nullopt;
  return parse_timing_index(*text);
}

Timing apply_index(const HttpClient& client, const fs::path& folder, Timing timing,
                   std::span<const std::uint16_t> ayah_counts, const TimingIndex& index) {
  // Fills missing digests by hashing each non-empty surah file; a failed hash leaves the digest
  // empty, so that surah is skipped below and hashed again on the next apply.
  for (std::size_t i = 0; i < kSurahs && i < timing.sha256.size(); ++i) {
    if (!timing.sha256[i].empty()) continue;
    const fs::path file = folder / surah_file_name(static_cast<std::uint16_t>(i + 1));
    if (regular_size(file) == 0) continue;
    Sha256 digest;
    if (hash_file(file, digest)) timing.sha256[i] = digest.hex();
  }

  // When the index stamp differs from the record's, every matching override is fetched again, even
  // one whose tag already matches.
  const bool forced = timing.index != index.updated;
  const std::string base = timing_index_url();
  for (std::size_t i = 0; i < kSurahs && i < timing.sha256.size(); ++i) {
    if (timing.sha256[i].empty() || base.empty()) continue;
    const auto surah = static_cast<std::uint16_t>(i + 1);
    const auto entry =
        std::find_if(index.entries.begin(), index.entries.end(), [&](const TimingIndexEntry& e) {
          return e.read == timing.read && e.surah == surah && lower(e.sha256) == timing.sha256[i];
        });
    if (entry == index.entries.end()) continue;
    // A digest starting "ABCDEF12" gives the tag "override:abcdef12".
    const std::string tag = "override:" + lower(entry->sha256).substr(0, 8);
    if (!forced && timing.origin[i] == tag) continue;
    auto body = fetch_limited(client, base + "/" + entry->timing, kTimingListCap);
    // A failed download or an override that does not fit keeps the current list and origin.
    if (!body) continue;
    if (auto list = parse_override(*body, ayah_counts[i])) {
      timing.surahs[i] = std::move(*list);
      timing.origin[i] = tag;
    }
  }
  // The stamp advances even when some overrides failed, so those are retried only when the index
  // changes.
  timing.index = index.updated;
  return timing;
}

void refresh_index_at_start(const fs::path& audio_dir, AudioJobs& jobs) {
  std::error_code ec;
  const auto modified = fs::last_write_time(audio_dir / kTimingIndexFile, ec);
  // A cached index younger than 24 hours means nothing is done; fetch_index rewrites that file, so
  // a later start within the day does nothing.
  if (!ec && fs::file_time_type::clock::now() - modified < 24h) return;

  auto client = HttpClient::make(TimeLimit::Total, 20s);
  if (!client) return;
  auto index = fetch_index(**client, audio_dir);
  if (!index) return;
  auto counts = surah_ayah_counts();
  if (!counts) return;
  // Override downloads use their own client with a 30-second total limit.
  auto overrides = HttpClient::make(TimeLimit::Total, 30s);
  if (!overrides) return;
  for (const auto& reciter : reciter_catalogue()) {
    const auto* surah = std::get_if<PerSurah>(&reciter.source);
    if (surah == nullptr) continue;
    const fs::path folder = reciter_dir(audio_dir, reciter.id);
    auto timing = load_timing(folder, surah->read, *counts);
    // A record that is missing, invalid or already stamped with this index is left alone.
    if (!timing || timing->index == index->updated) continue;
    if (jobs.is_running(reciter.id)) continue;  // its job owns the folder
    (void)write_timing(folder,
                       apply_index(**overrides, folder, std::move(*timing), *counts, *index));
  }
}

// A surah outside the record, an untimed surah (empty list) and an ayah past its list all give
// no_timing with the surah number.
Result<std::array<std::uint32_t, 2>> ayah_span(const Timing& timing, std::uint16_t surah,
                                               std::uint16_t ayah) {
  const auto missing = [&] {
    return fail(CoreError::coded(ErrorCode::NoTiming, std::to_string(surah)));
  };
  if (surah < 1 || surah > timing.surahs.size()) return missing();
  const TimingList& list = timing.surahs[surah - 1];
  if (ayah < 1 || ayah > list.size()) return missing();
  return list[ayah - 1];
}

}  // namespace lumara
