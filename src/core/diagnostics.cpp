/*
 * Gates the diagnostics on QURAN_DEBUG and builds escaped log lines. One mutex serializes their
 * writes and fixes a time origin shared by every caller, and capture names are checked before they
 * become files in the capture folder.
 */
#include "core/diagnostics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace lumara {

bool debug_enabled() {
  return std::getenv("QURAN_DEBUG") != nullptr;
}

std::string debug_line(double seconds, std::string_view msg) {
  char stamp[32];
  // For example, 12.3456 seconds gives "[   12.346] ".
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ", seconds);
  std::string line = stamp;
  // The message comes from the page: control characters (terminal escape sequences, line
  // breaks that would forge lines) are written as \xHH, the C1 ones as \u00HH.
  for (std::size_t i = 0; i < msg.size(); ++i) {
    const auto byte = static_cast<unsigned char>(msg[i]);
    char escaped[8];
    if (byte < 0x20 || byte == 0x7f) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    } else if (byte == 0xc2 && i + 1 < msg.size() &&
               static_cast<unsigned char>(msg[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(msg[i + 1]) <= 0x9f) {
      std::snprintf(escaped, sizeof escaped, "\\u00%02x", static_cast<unsigned char>(msg[i + 1]));
      line += escaped;
      ++i;
    } else {
      line += msg[i];
    }
  }
  line += '\n';
  return line;
}

void debug_log(std::string_view msg, std::ostream& out) {
  // The check comes before the statics are touched, so the origin is fixed by the first call made
  // while diagnostics are on.
  if (!debug_enabled()) return;
  static std::mutex mutex;
  static std::optional<std::chrono::steady_clock::time_point> origin;
  std::lock_guard lock(mutex);
  const auto now = std::chrono::steady_clock::now();
  if (!origin) origin = now;
  const double seconds = std::chrono::duration<double>(now - *origin).count();
  // The flush makes each line appear as it is logged, even on a buffered stream.
  out << debug_line(seconds, msg) << std::flush;
}

Result<std::filesystem::path> debug_shot_path(std::string_view name) {
  const auto refused = CoreError::invalid("debug_shot: debugging only, plain names");
  if (!debug_enabled()) return fail(refused);
  for (const char c : name) {
    // Only ASCII letters, digits, '-' and '_' pass, so no name can hold a separator or a dot that
    // would lead out of the folder.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return fail(refused);
  }
  std::filesystem::path folder;
  // QURAN_SHOTS wins when set. Otherwise the system temporary folder is used, or "/tmp" when that
  // cannot be found.
  if (const char* shots = std::getenv("QURAN_SHOTS"); shots != nullptr) {
    folder = shots;
  } else {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
  }
  return folder / (std::string(name) + ".png");
}

}  // namespace lumara
