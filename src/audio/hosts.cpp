#include "audio/hosts.h"

#include <cstdlib>

namespace lumara {
namespace {

std::string configured(std::string_view fallback, const char* variable) {
  if (std::getenv("QURAN_DEBUG") != nullptr) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      std::string chosen = value;
      while (!chosen.empty() && chosen.back() == '/') chosen.pop_back();
      if (!chosen.empty()) return chosen;
    }
  }
  return std::string(fallback);
}

}  // namespace

std::string per_ayah_base_url() {
  return configured(kPerAyahBaseUrl, "QURAN_AYAH_BASE_URL");
}
std::string per_surah_base_url() {
  return configured(kPerSurahBaseUrl, "QURAN_SURAH_BASE_URL");
}
std::string timing_service_url() {
  return configured(kTimingServiceUrl, "QURAN_TIMING_URL");
}

nlohmann::ordered_json host_json(const AudioHost& host) {
  nlohmann::ordered_json out;
  out["name"] = host.name;
  out["url"] = host.url;
  out["licence"] = host.licence;
  return out;
}

nlohmann::ordered_json audio_hosts_json() {
  return nlohmann::ordered_json::array({host_json(kPerAyahHost), host_json(kPerSurahHost)});
}

}  // namespace lumara
