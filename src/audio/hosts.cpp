/*
 * Gives the two recitation hosts from the catalogue table and builds each service address from the
 * catalogue, unless a debug override on this machine replaces it. Every address function checks
 * the override on each call, so a changed environment takes effect on the next call.
 */
#include "audio/hosts.h"

#include <cstdlib>
#include <regex>

#include "audio/catalogue.h"

namespace lumara {

const AudioHost& per_ayah_host() {
  return catalogue_table().per_ayah_host;
}
const AudioHost& per_surah_host() {
  return catalogue_table().per_surah_host;
}

// Both variables must be set, and regex_match needs the whole value to match, so any path after
// one slash gives nullopt.
std::optional<std::string> services_override() {
  if (std::getenv("QURAN_DEBUG") == nullptr) return std::nullopt;
  const char* value = std::getenv("LUMARA_SERVICES");
  if (value == nullptr) return std::nullopt;
  // Only this machine: the override exists for stand-ins, never to send the program's
  // requests elsewhere.
  static const std::regex local(R"(http://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?/?)");
  std::string chosen = value;
  if (!std::regex_match(chosen, local)) return std::nullopt;
  if (chosen.back() == '/') chosen.pop_back();
  return chosen;
}

std::string per_ayah_base_url() {
  if (auto services = services_override()) return *services + "/quran/audio";
  return catalogue_table().per_ayah_base;
}
// With the override, every per-surah entry maps to the same S/audio address.
std::string per_surah_base_url(std::string_view entry_base) {
  if (auto services = services_override()) return *services + "/audio";
  return std::string(entry_base);
}
std::string timing_service_url() {
  if (auto services = services_override()) return *services + "/api/v3/ayat_timing";
  return catalogue_table().timing_service;
}
std::string timing_index_url() {
  if (auto services = services_override()) return *services + "/index";
  return catalogue_table().timing_index;
}

nlohmann::ordered_json host_json(const AudioHost& host) {
  nlohmann::ordered_json out;
  out["name"] = host.name;
  out["url"] = host.url;
  out["licence"] = host.licence;
  return out;
}

nlohmann::ordered_json audio_hosts_json() {
  return nlohmann::ordered_json::array({host_json(per_ayah_host()), host_json(per_surah_host())});
}

}  // namespace lumara
