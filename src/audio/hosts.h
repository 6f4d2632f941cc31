// The two recitation hosts and the services beside them: their display identity and the
// addresses the program fetches from. The values come from the compiled-in catalogue
// table (audio/catalogue.h); every service address of the audio code is built here.
//
// Threads: the hosts are immutable after the first use; every function may be called
// from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumara {

struct AudioHost {
  std::string name;     // display name
  std::string url;      // the host's terms
  std::string licence;  // licence id the window turns into words
};

// One MP3 per ayah, behind a content delivery network.
const AudioHost& per_ayah_host();
// One MP3 per surah, with an ayah-timing service beside it.
const AudioHost& per_surah_host();

// While QURAN_DEBUG is set, LUMARA_SERVICES (an http address on this machine:
// 127.0.0.1, localhost or [::1], with an optional port and nothing after it) replaces
// every service address, so that tests and people can point the program at a local
// stand-in. Anything else is ignored. Read at each call, never cached.
std::optional<std::string> services_override();

// The addresses in force, without a trailing slash. Under the override S they are
// S/quran/audio, S/audio (for every per-surah entry), S/api/v3/ayat_timing and S/index.
std::string per_ayah_base_url();
// `entry_base` is the per-surah entry's own server.
std::string per_surah_base_url(std::string_view entry_base);
std::string timing_service_url();
// Empty: there is no timing index.
std::string timing_index_url();

// {"name", "url", "licence"}, in that order.
nlohmann::ordered_json host_json(const AudioHost& host);
// The per-ayah host first, then the per-surah host.
nlohmann::ordered_json audio_hosts_json();

}  // namespace lumara
