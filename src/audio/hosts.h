// The two recitation hosts and the timing service: their display identity and the base
// addresses the program fetches from. Every host name of the audio code lives here.
//
// Threads: constants and pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumara {

struct AudioHost {
  std::string_view name;     // display name
  std::string_view url;      // the host's terms
  std::string_view licence;  // licence id the window turns into words
};

// One MP3 per ayah, behind a content delivery network.
inline constexpr AudioHost kPerAyahHost{
    "AlQuran Cloud", "https://alquran.cloud/terms-and-conditions", "alquran-cloud"};
// One MP3 per surah, with an ayah-timing service beside it.
inline constexpr AudioHost kPerSurahHost{"MP3Quran", "https://mp3quran.net/eng/privacy",
                                         "mp3quran"};

inline constexpr std::string_view kPerAyahBaseUrl = "https://cdn.islamic.network/quran/audio";
inline constexpr std::string_view kPerSurahBaseUrl = "https://cdn.mp3quran.net/audio";
inline constexpr std::string_view kTimingServiceUrl = "https://mp3quran.net/api/v3/ayat_timing";

// The base addresses in force. While QURAN_DEBUG is set, QURAN_AYAH_BASE_URL,
// QURAN_SURAH_BASE_URL and QURAN_TIMING_URL replace them (tests point them at a local
// server); a trailing slash of an override is dropped. Read at each call, never cached.
std::string per_ayah_base_url();
std::string per_surah_base_url();
std::string timing_service_url();

// {"name", "url", "licence"}, in that order.
nlohmann::ordered_json host_json(const AudioHost& host);
// The per-ayah host first, then the per-surah host.
nlohmann::ordered_json audio_hosts_json();

}  // namespace lumara
