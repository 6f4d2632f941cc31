// What tests that download from the stand-in share: its options with the generated MP3s
// kept in the build tree (made once for all test programs), and reciter folders as an
// earlier run would have left them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "audio/catalogue.h"
#include "testhost/stand_in.h"

namespace lumara::testhost {

inline Options cached_options() {
  Options options;
  options.cache = std::filesystem::path(LUMARA_TEST_BIN_DIR) / "testhost-cache";
  return options;
}

inline std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Stands in for the files fetched by an earlier run into `folder`: every ayah's file but
// those of the `missing` surahs (per-ayah), or every surah's file but `missing`
// (per-surah). The stand-ins are tiny: they count as present, not as audio.
inline void fill_except(const std::filesystem::path& folder, const std::string& id,
                        const std::set<std::uint16_t>& missing) {
  const Reciter& reciter = *find_reciter(id);
  const auto counts = *surah_ayah_counts();
  std::filesystem::create_directories(folder);
  for (std::uint16_t s = 1; s <= 114; ++s) {
    if (missing.contains(s)) continue;
    if (reciter.per_ayah()) {
      for (std::uint16_t a = 1; a <= counts[s - 1]; ++a) {
        std::ofstream(folder / ayah_file_name(s, a)) << 'x';
      }
    } else {
      std::ofstream(folder / surah_file_name(s)) << "earlier";
    }
  }
}

}  // namespace lumara::testhost
