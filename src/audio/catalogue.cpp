#include "audio/catalogue.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "audio/timing.h"
#include "text/surah_meta.h"
#include "util/time.h"

namespace lumara {
namespace fs = std::filesystem;
namespace {

// Sizes are the nominal bitrate times the recitation's running time, rounded: they are
// shown to the user before a download and never checked.
std::vector<Reciter> build_catalogue() {
  using N = std::vector<std::string_view>;
  const char* const murattal = "murattal";
  return {
      // Per ayah: editions of the per-ayah host in the bitrates it serves them in.
      {"alafasy-128", "Mishary Rashid Alafasy", murattal, 128, 1'610'000'000, N{"kuwait"},
       PerAyah{"ar.alafasy"}},
      {"alafasy-64", "Mishary Rashid Alafasy", murattal, 64, 805'000'000, N{"kuwait", "smaller"},
       PerAyah{"ar.alafasy"}},
      {"husary-128", "Mahmoud Khalil Al-Husary", murattal, 128, 1'960'000'000,
       N{"egypt", "slow_clear"}, PerAyah{"ar.husary"}},
      {"husary-64", "Mahmoud Khalil Al-Husary", murattal, 64, 980'000'000, N{"egypt", "smaller"},
       PerAyah{"ar.husary"}},
      {"husary-mujawwad-128", "Mahmoud Khalil Al-Husary (Mujawwad)", "mujawwad", 128, 3'570'000'000,
       N{"egypt"}, PerAyah{"ar.husarymujawwad"}},
      {"minshawi-128", "Mohamed Siddiq Al-Minshawi", murattal, 128, 1'900'000'000,
       N{"egypt", "slow_clear"}, PerAyah{"ar.minshawi"}},
      {"abdulbasit-192", "Abdul Basit Abdus Samad", murattal, 192, 2'850'000'000, N{"egypt"},
       PerAyah{"ar.abdulbasitmurattal"}},
      {"abdulbasit-64", "Abdul Basit Abdus Samad", murattal, 64, 950'000'000, N{"egypt", "smaller"},
       PerAyah{"ar.abdulbasitmurattal"}},
      {"jibreel-128", "Muhammad Jibreel", murattal, 128, 1'380'000'000, N{"egypt"},
       PerAyah{"ar.muhammadjibreel"}},
      {"sudais-192", "Abdurrahman As-Sudais", murattal, 192, 1'730'000'000, N{"imam_haram"},
       PerAyah{"ar.abdurrahmaansudais"}},
      {"sudais-64", "Abdurrahman As-Sudais", murattal, 64, 580'000'000, N{"imam_haram", "smaller"},
       PerAyah{"ar.abdurrahmaansudais"}},
      {"shuraim-64", "Saud Ash-Shuraim", murattal, 64, 580'000'000, N{"imam_haram"},
       PerAyah{"ar.saoodshuraym"}},
      {"maher-128", "Maher Al-Muaiqly", murattal, 128, 1'270'000'000, N{"imam_haram"},
       PerAyah{"ar.mahermuaiqly"}},
      {"hudhaify-128", "Ali Al-Hudhaifi", murattal, 128, 1'440'000'000, N{"imam_nabawi"},
       PerAyah{"ar.hudhaify"}},
      {"ayyoub-128", "Muhammad Ayyub", murattal, 128, 1'500'000'000, N{"imam_nabawi"},
       PerAyah{"ar.muhammadayyoub"}},
      {"akhdar-32", "Ibrahim Al-Akhdar", murattal, 32, 500'000'000, N{"imam_nabawi", "only_32"},
       PerAyah{"ar.ibrahimakhbar"}},
      {"shatri-128", "Abu Bakr Ash-Shatri", murattal, 128, 1'440'000'000, N{"saudi"},
       PerAyah{"ar.shaatree"}},
      {"ajamy-128", "Ahmed ibn Ali Al-Ajamy", murattal, 128, 1'380'000'000, N{"saudi"},
       PerAyah{"ar.ahmedajamy"}},
      {"basfar-192", "Abdullah Basfar", murattal, 192, 2'250'000'000, N{"saudi"},
       PerAyah{"ar.abdullahbasfar"}},
      {"rifai-192", "Hani Ar-Rifai", murattal, 192, 2'330'000'000, N{"saudi"},
       PerAyah{"ar.hanirifai"}},
      {"suwaid-64", "Ayman Suwaid", murattal, 64, 1'300'000'000, N{"syria", "for_learning"},
       PerAyah{"ar.aymanswoaid"}},

      // Per surah: the Hafs murattal folders of the per-surah host whose numbers the
      // timing service knows.
      {"alafasy-surah", "Mishary Rashid Alafasy", murattal, 128, 1'610'000'000,
       N{"kuwait", "per_surah"}, PerSurah{"mishary-alafasy/r1", 123}},
      {"husary-surah", "Mahmoud Khalil Al-Husary", murattal, 128, 1'960'000'000,
       N{"egypt", "per_surah"}, PerSurah{"mahmoud-husary/r1", 118}},
      {"minshawi-surah", "Mohamed Siddiq Al-Minshawi", murattal, 128, 1'900'000'000,
       N{"egypt", "per_surah"}, PerSurah{"muhammad-minshawi/r1", 112}},
      {"abdulbasit-surah", "Abdul Basit Abdus Samad", murattal, 128, 1'900'000'000,
       N{"egypt", "per_surah"}, PerSurah{"abdulbasit-abdulsamad/r3", 53}},
      {"sudais-surah", "Abdurrahman As-Sudais", murattal, 128, 1'150'000'000,
       N{"imam_haram", "per_surah"}, PerSurah{"abdulrahman-sudais/r1", 54}},
      {"shuraim-surah", "Saud Ash-Shuraim", murattal, 128, 1'150'000'000,
       N{"imam_haram", "per_surah"}, PerSurah{"saud-shuraim/r1", 31}},
      {"maher-surah", "Maher Al-Muaiqly", murattal, 128, 1'270'000'000,
       N{"imam_haram", "per_surah"}, PerSurah{"maher-muaiqly/r1", 102}},
      {"dosari-surah", "Yasser Al-Dosari", murattal, 128, 1'270'000'000,
       N{"imam_haram", "per_surah"}, PerSurah{"yasser-dosari/r1", 92}},
      {"ghamdi-surah", "Saad Al-Ghamdi", murattal, 128, 1'380'000'000, N{"saudi", "per_surah"},
       PerSurah{"saad-ghamdi/r1", 30}},
  };
}

std::string three_digits(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%03u", n);
  return text;
}

bool is_regular(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.symlink_status(ec).type() == fs::file_type::regular && !ec;
}

// Size of a regular file, or 0 for anything else (symbolic links are not followed).
std::uintmax_t regular_size(const fs::path& file) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::regular || ec) return 0;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

std::uint64_t folder_bytes(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_regular(*it)) total += regular_size(it->path());
  }
  return total;
}

std::uint64_t ayah_files(const fs::path& folder) {
  std::uint64_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // ".mp3" alone is a hidden name without an extension and does not count.
    if (it->path().extension() == ".mp3" && is_regular(*it) && regular_size(it->path()) > 0) {
      ++count;
    }
  }
  return count;
}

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

std::span<const Reciter> reciter_catalogue() {
  static const std::vector<Reciter> catalogue = build_catalogue();
  return catalogue;
}

const Reciter* find_reciter(std::string_view id) {
  for (const auto& reciter : reciter_catalogue()) {
    if (reciter.id == id) return &reciter;
  }
  return nullptr;
}

fs::path reciter_dir(const fs::path& audio_dir, std::string_view id) {
  return audio_dir / id;
}

std::string ayah_file_name(std::uint16_t surah, std::uint16_t ayah) {
  return three_digits(surah) + three_digits(ayah) + ".mp3";
}

std::string surah_file_name(std::uint16_t surah) {
  return three_digits(surah) + ".mp3";
}

std::string recitation_source_url(const Reciter& reciter) {
  if (const auto* ayah = std::get_if<PerAyah>(&reciter.source)) {
    return per_ayah_base_url() + "/" + std::to_string(reciter.bitrate) + "/" +
           std::string(ayah->edition) + "/";
  }
  return per_surah_base_url() + "/" + std::string(std::get<PerSurah>(reciter.source).path) + "/";
}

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
  std::optional<std::string> running;
  {
    std::lock_guard lock(jobs.running_mutex);
    running = jobs.running;
  }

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
