/*
 * Formats system-clock times as RFC 3339 strings. utc_now_rfc3339 writes UTC to the second.
 * local_rfc3339 writes local time with a trimmed fraction and the local offset, and
 * local_now_rfc3339 applies it to the current time.
 */
#include "util/time.h"

#include <cstdio>
#include <ctime>

namespace lumara {

std::string utc_now_rfc3339() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string local_rfc3339(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since = when.time_since_epoch();
  // duration_cast truncates toward zero, so 0.25 s before the epoch gives 0 s and -250,000,000 ns.
  // The borrow below turns that into -1 s and 750,000,000 ns.
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  if (nanos < 0) {  // before 1970: borrow a second so the fraction stays positive
    secs -= seconds(1);
    nanos += 1'000'000'000;
  }
  const std::time_t whole = secs.count();
  std::tm parts{};
  localtime_r(&whole, &parts);

  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &parts);
  std::string out = base;
  if (nanos != 0) {
    char fraction[32];
    // Uses the shortest of 3, 6 or 9 digits that loses nothing: 500,000,000 ns gives ".500" and
    // 123,456,000 ns gives ".123456".
    if (nanos % 1'000'000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%03lld",
                    static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
      std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    }
    out += fraction;
  }
  // tm_gmtoff counts seconds east of UTC: -16,200 gives -270 minutes and "-04:30". A zero offset
  // gives "+00:00".
  const long offset_minutes = parts.tm_gmtoff / 60;
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return out + zone;
}

std::string local_now_rfc3339() {
  return local_rfc3339(std::chrono::system_clock::now());
}

}  // namespace lumara
