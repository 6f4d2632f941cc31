/*
 * Parses the compiled-in reciter catalogue once into a CatalogueTable and answers questions about
 * it and about what lies on disk. parse_catalogue_table checks the two hosts, every reciter entry,
 * id uniqueness and the per-ayah-then-per-surah order. catalogue_table keeps the result for the
 * whole process. File names, source URLs and `sources` rows are derived from a Reciter.
 * reciter_files and reciters_on_disk count what each folder holds, in catalogue order, and
 * reciter_list combines that with the running job and the database.
 */
#include "audio/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <set>
#include <system_error>

#include "audio/timing.h"
#include "text/surah_meta.h"
#include "util/time.h"

// The embedded catalogue bytes, read only through their length as a string_view.
extern "C" const unsigned char lumara_audio_reciters_json[];
extern "C" const unsigned int lumara_audio_reciters_json_len;

namespace lumara {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

// Accepts only a present, non-empty string; an empty one fails like a missing key. `where` names
// the entry or host in the message.
Result<std::string> text_at(const json& object, const char* key, std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return fail(CoreError::invalid("reciters.json: " + std::string(where) + ": no text " + key));
  }
  return it->get<std::string>();
}

// Only a JSON unsigned integer passes; a negative number, a fraction or a numeric string fails.
Result<std::uint64_t> number_at(const json& object, const char* key, std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) {
    return fail(CoreError::invalid("reciters.json: " + std::string(where) + ": no number " + key));
  }
  return it->get<std::uint64_t>();
}

// Addresses the program fetches from must be https; a stand-in is reached only through
// the debug override (audio/hosts.h).
Result<std::string> address_at(const json& object, const char* key, std::string_view where) {
  auto text = text_at(object, key, where);
  if (!text) return text;
  // Callers append "/" and further parts themselves, so a stored address must not already end in
  // one.
  if (!text->starts_with("https://") || text->ends_with("/")) {
    return fail(CoreError::invalid("reciters.json: " + std::string(where) + ": " + key +
                                   " is not an https address without a trailing slash"));
  }
  return text;
}

// Reads hosts[kind] as {name, url, licence}. All three are read before any error is returned, and
// first_error picks the one reported.
Result<AudioHost> parse_host(const json& hosts, const char* kind) {
  const auto it = hosts.find(kind);
  if (it == hosts.end() || !it->is_object()) {
    return fail(CoreError::invalid(std::string("reciters.json: no host ") + kind));
  }
  auto name = text_at(*it, "name", kind);
  auto url = address_at(*it, "url", kind);
  auto licence = text_at(*it, "licence", kind);
  if (auto e = first_error(name, url, licence)) return fail(*e);
  return AudioHost{*name, *url, *licence};
}

// Ids name folders under the audio folder: lower-case letters, digits, "_" and "-" only.
bool safe_id(const std::string& id) {
  // One to 64 characters, the first a lower-case letter or digit. "abc-1" passes, while "-abc",
  // "Abc" or anything containing "." or "/" fails, so an id always names one folder directly under
  // the audio folder.
  static const std::regex pattern("[a-z0-9][a-z0-9_-]{0,63}");
  return std::regex_match(id, pattern);
}

// The id is read first because every later message names the entry by it.
Result<Reciter> parse_reciter(const json& entry) {
  if (!entry.is_object()) return fail(CoreError::invalid("reciters.json: an entry is no object"));
  auto id = text_at(entry, "id", "entry");
  if (!id) return fail(id.error());
  auto name = text_at(entry, "name", *id);
  auto style = text_at(entry, "style", *id);
  auto kind = text_at(entry, "kind", *id);
  auto bitrate = number_at(entry, "bitrate", *id);
  auto bytes = number_at(entry, "bytes", *id);
  if (auto e = first_error(name, style, kind, bitrate, bytes)) return fail(*e);
  const auto problem = [&](const std::string& what) {
    return fail(CoreError::invalid("reciters.json: " + *id + ": " + what));
  };
  if (!safe_id(*id)) return problem("id is not a folder name");
  if (*style != "murattal" && *style != "mujawwad") return problem("unknown style");
  // bitrate must be 1 to 320; bytes gets no range check.
  if (*bitrate == 0 || *bitrate > 320) return problem("bitrate out of range");

  Reciter reciter;
  reciter.id = *id;
  reciter.name = *name;
  reciter.style = *style;
  reciter.bitrate = static_cast<unsigned>(*bitrate);
  reciter.bytes = *bytes;
  const auto notes = entry.find("notes");
  // notes must be an array of one or two strings; zero or three fail.
  if (notes == entry.end() || !notes->is_array() || notes->empty() || notes->size() > 2) {
    return problem("one or two notes expected");
  }
  for (const auto& note : *notes) {
    if (!note.is_string()) return problem("a note is no text");
    reciter.notes.push_back(note.get<std::string>());
  }

  if (*kind == "per_ayah") {
    auto edition = text_at(entry, "edition", *id);
    if (!edition) return fail(edition.error());
    // A per-ayah edition is two runs of lower-case letters joined by one dot, e.g. "ab.cd".
    static const std::regex dotted("[a-z]+\\.[a-z]+");
    if (!std::regex_match(*edition, dotted)) return problem("edition is not a dotted word");
    reciter.source = PerAyah{*edition};
  } else if (*kind == "per_surah") {
    auto base = address_at(entry, "base", *id);
    auto path = text_at(entry, "path", *id);
    auto read = number_at(entry, "read", *id);
    if (auto e = first_error(base, path, read)) return fail(*e);
    // One or more segments of letters, digits, "_" or "-", joined by single slashes. "a/b_1"
    // passes, while "/a", "a/" and "a/../b" fail.
    static const std::regex folder("[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*");
    if (!std::regex_match(*path, folder)) return problem("path is not a folder");
    // read is stored as uint16_t, so 1 to 65535 is accepted and 0 is refused.
    if (*read == 0 || *read > 0xFFFF) return problem("read out of range");
    reciter.source = PerSurah{*base, *path, static_cast<std::uint16_t>(*read)};
  } else {
    return problem("unknown kind");
  }
  return reciter;
}

// Zero-padded to at least three digits: 7 gives "007", 114 gives "114".
std::string three_digits(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%03u", n);
  return text;
}

// Counts non-empty regular ".mp3" files directly in the folder. A missing folder or a listing
// error ends the walk, and the count reached so far is returned.
std::uint64_t ayah_files(const fs::path& folder) {
  std::uint64_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // ".mp3" alone is a hidden name without an extension and does not count.
    if (it->path().extension() == ".mp3" && regular_size(it->path()) > 0) {
      ++count;
    }
  }
  return count;
}

// EXISTS yields 0 or 1, so one step gives exactly one row to read.
Result<bool> recitation_source_exists(Connection& db, std::string_view source_id) {
  auto stmt = db.prepare("SELECT EXISTS (SELECT 1 FROM sources WHERE id = ?1)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(source_id); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  auto found = stmt->integer(0);
  if (!found) return fail(found.error());
  return *found != 0;
}

}  // namespace

Result<CatalogueTable> parse_catalogue_table(std::string_view text) {
  // Parsing with exceptions off yields a discarded value on malformed text instead of throwing.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    return fail(CoreError::invalid("reciters.json: not a JSON object"));
  }
  const auto hosts = doc.find("hosts");
  const auto reciters = doc.find("reciters");
  if (hosts == doc.end() || !hosts->is_object() || reciters == doc.end() || !reciters->is_array()) {
    return fail(CoreError::invalid("reciters.json: hosts and reciters expected"));
  }
  CatalogueTable table;
  auto per_ayah = parse_host(*hosts, "per_ayah");
  auto per_surah = parse_host(*hosts, "per_surah");
  if (auto e = first_error(per_ayah, per_surah)) return fail(*e);
  table.per_ayah_host = *per_ayah;
  table.per_surah_host = *per_surah;
  // parse_host has already found both host objects, so these const lookups reach existing keys.
  auto base = address_at((*hosts)["per_ayah"], "base", "per_ayah");
  auto timing = address_at((*hosts)["per_surah"], "timing", "per_surah");
  if (auto e = first_error(base, timing)) return fail(*e);
  table.per_ayah_base = *base;
  table.timing_service = *timing;
  // No publisher index exists yet; an address here would be read like the others.
  if (const auto index = hosts->find("index"); index != hosts->end()) {
    auto address = address_at(*hosts, "index", "hosts");
    if (!address) return fail(address.error());
    table.timing_index = *address;
  }

  // A second entry with an id already seen fails the whole table.
  std::set<std::string> ids;
  for (const auto& entry : *reciters) {
    auto reciter = parse_reciter(entry);
    if (!reciter) return fail(reciter.error());
    if (!ids.insert(reciter->id).second) {
      return fail(CoreError::invalid("reciters.json: id " + reciter->id + " twice"));
    }
    table.reciters.push_back(std::move(*reciter));
  }
  // per_ayah_count is the length of the leading run of per-ayah reciters, and none_of then checks
  // that no per-ayah reciter follows it. Example: A A S S gives a run of 2 with nothing after it,
  // while A S A fails on the trailing A.
  std::size_t per_ayah_count = 0;
  while (per_ayah_count < table.reciters.size() && table.reciters[per_ayah_count].per_ayah()) {
    ++per_ayah_count;
  }
  const bool ordered = std::none_of(table.reciters.begin() + per_ayah_count, table.reciters.end(),
                                    [](const Reciter& r) { return r.per_ayah(); });
  if (!ordered || per_ayah_count != kPerAyahReciters ||
      table.reciters.size() != kPerAyahReciters + kPerSurahReciters) {
    return fail(
        CoreError::invalid("reciters.json: 21 per-ayah entries then 9 per-surah entries expected"));
  }
  return table;
}

// Parsed once, on first use, through thread-safe static initialisation. A bad compiled-in
// catalogue aborts the process, so every other function may assume a valid table.
const CatalogueTable& catalogue_table() {
  static const CatalogueTable table = [] {
    auto parsed = parse_catalogue_table(std::string_view(
        reinterpret_cast<const char*>(lumara_audio_reciters_json), lumara_audio_reciters_json_len));
    if (!parsed) {
      std::fprintf(stderr, "compiled-in reciter catalogue: %s\n", parsed.error().detail().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return table;
}

std::span<const Reciter> reciter_catalogue() {
  return catalogue_table().reciters;
}

// A linear scan. The pointer points into the static table and stays valid for the life of the
// process.
const Reciter* find_reciter(std::string_view id) {
  for (const auto& reciter : reciter_catalogue()) {
    if (reciter.id == id) return &reciter;
  }
  return nullptr;
}

Result<const Reciter*> known_reciter(const std::string& id) {
  const Reciter* reciter = find_reciter(id);
  if (reciter == nullptr) return fail(CoreError::coded(ErrorCode::UnknownReciter, id));
  return reciter;
}

fs::path reciter_dir(const fs::path& audio_dir, std::string_view id) {
  return audio_dir / id;
}

// Returns 0 for anything that is not a regular file, including a symlink (its own status is
// examined), and on any error. Callers treat 0 as no file.
std::uintmax_t regular_size(const fs::path& file) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::regular || ec) return 0;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// Non-recursive: only regular files directly in the folder count, and a listing error stops the
// walk with the partial total.
std::uint64_t folder_bytes(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    total += regular_size(it->path());
  }
  return total;
}

// Example: surah 2, ayah 255 gives "002255.mp3", and surah_file_name(2) gives "002.mp3".
std::string ayah_file_name(std::uint16_t surah, std::uint16_t ayah) {
  return three_digits(surah) + three_digits(ayah) + ".mp3";
}

std::string surah_file_name(std::uint16_t surah) {
  return three_digits(surah) + ".mp3";
}

// Per-ayah: the per-ayah base, the bitrate and the edition. Per-surah: per_surah_base_url for the
// entry's base, then its path. Both end with "/", so a file name can be appended.
std::string recitation_source_url(const Reciter& reciter) {
  if (const auto* ayah = std::get_if<PerAyah>(&reciter.source)) {
    return per_ayah_base_url() + "/" + std::to_string(reciter.bitrate) + "/" + ayah->edition + "/";
  }
  const auto& surah = std::get<PerSurah>(reciter.source);
  return per_surah_base_url(surah.base) + "/" + surah.path + "/";
}

// global_ayah is unpadded. With a bitrate of 128 and edition "ab.cd", ayah 7 gives the base
// followed by "/128/ab.cd/7.mp3".
std::string ayah_url(const Reciter& reciter, std::uint16_t global_ayah) {
  return recitation_source_url(reciter) + std::to_string(global_ayah) + ".mp3";
}

std::string surah_url(const Reciter& reciter, std::uint16_t surah) {
  return recitation_source_url(reciter) + surah_file_name(surah);
}

std::string recitation_version(const Reciter& reciter) {
  if (reciter.per_ayah()) return std::to_string(reciter.bitrate) + " kbps";
  return "mp3quran read " + std::to_string(std::get<PerSurah>(reciter.source).read);
}

std::string recitation_source_id(std::string_view id) {
  return "audio-" + std::string(id);
}

// INSERT OR REPLACE overwrites an earlier row for the same id. name, attribution and sha256 are
// stored empty, and imported_at takes the local time of the write.
Result<void> write_recitation_source(Connection& db, const Reciter& reciter) {
  auto stmt = db.prepare(
      "INSERT OR REPLACE INTO sources (id, name, licence, attribution, attribution_url, "
      "source_url, sha256, version, imported_at) VALUES (?1, '', ?2, '', ?3, ?4, '', ?5, ?6)");
  if (!stmt) return fail(stmt.error());
  const AudioHost& host = reciter.host();
  if (auto bound = stmt->bind_all(recitation_source_id(reciter.id), host.licence, host.url,
                                  recitation_source_url(reciter), recitation_version(reciter),
                                  local_now_rfc3339());
      !bound)
    return fail(bound.error());
  return stmt->run();
}

// The surah metadata is checked on every call, but the 114 counts are copied into the static array
// only once; the returned span points at that array.
Result<std::span<const std::uint16_t>> surah_ayah_counts() {
  static std::array<std::uint16_t, 114> counts{};
  static std::once_flag filled;
  const auto& meta = compiled_surah_meta();
  if (!meta) return fail(meta.error());
  if (meta->size() != counts.size()) return fail(CoreError::invalid("surahs.json: not 114 surahs"));
  std::call_once(filled, [&] {
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = (*meta)[i].ayat;
  });
  return std::span<const std::uint16_t>(counts);
}

// Bytes on disk are always counted. For a per-surah reciter whose timing cannot be loaded, files,
// surahs and untimed stay zero.
ReciterFiles reciter_files(const Reciter& reciter, const fs::path& folder,
                           std::span<const std::uint16_t> ayah_counts) {
  ReciterFiles out;
  out.on_disk = folder_bytes(folder);
  if (reciter.per_ayah()) {
    out.files = ayah_files(folder);
    return out;
  }
  const auto timing = load_timing(folder, std::get<PerSurah>(reciter.source).read, ayah_counts);
  if (!timing) return out;
  // Surah n sits at index n-1. Example: a timed surah of 7 ayat with a non-empty file adds 7 to
  // files and 1 to surahs. An untimed one adds 7 to untimed whether or not its file exists, and a
  // timed surah without a file adds nothing.
  for (std::uint16_t n = 1; n <= ayah_counts.size(); ++n) {
    const std::uint16_t ayat = ayah_counts[n - 1];
    if (timing->surahs[n - 1].empty()) {
      out.untimed += ayat;  // the file does not matter: no ayah of it can be played
    } else if (regular_size(folder / surah_file_name(n)) > 0) {
      out.files += ayat;
      out.surahs += 1;
    }
  }
  return out;
}

// One entry per catalogue reciter, in catalogue order, which reciter_list pairs up by index.
Result<std::vector<ReciterFiles>> reciters_on_disk(const fs::path& audio_dir) {
  auto counts = surah_ayah_counts();
  if (!counts) return fail(counts.error());
  std::vector<ReciterFiles> found;
  for (const auto& reciter : reciter_catalogue()) {
    found.push_back(reciter_files(reciter, reciter_dir(audio_dir, reciter.id), *counts));
  }
  return found;
}

Result<nlohmann::ordered_json> reciter_list(Connection& db, AudioJobs& jobs,
                                            std::span<const ReciterFiles> on_disk) {
  if (on_disk.size() != reciter_catalogue().size()) {
    return fail(CoreError::invalid("reciter_list: one entry per reciter expected"));
  }
  // The running job is read once, so every entry is judged against the same answer.
  const std::optional<std::string> running = jobs.running();

  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < on_disk.size(); ++i) {
    const Reciter& reciter = reciter_catalogue()[i];
    const ReciterFiles& disk = on_disk[i];
    const bool installed = disk.installed();
    if (installed) {
      // A recitation completed by a run that did not record it gets its row now.
      auto exists = recitation_source_exists(db, recitation_source_id(reciter.id));
      if (!exists) return fail(exists.error());
      if (!*exists) {
        if (auto written = write_recitation_source(db, reciter); !written) {
          return fail(written.error());
        }
      }
    }
    nlohmann::ordered_json entry;
    entry["id"] = reciter.id;
    entry["name"] = reciter.name;
    entry["style"] = reciter.style;
    entry["bitrate"] = reciter.bitrate;
    entry["bytes"] = reciter.bytes;
    entry["notes"] = reciter.notes;
    entry["kind"] = reciter.kind();
    entry["host"] = host_json(reciter.host());
    entry["files"] = disk.files;
    entry["surahs"] = disk.surahs;
    entry["untimed"] = disk.untimed;
    entry["on_disk"] = disk.on_disk;
    entry["installed"] = installed;
    entry["downloading"] = running.has_value() && *running == reciter.id;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace lumara
