// RFC 3339 time stamps: UTC for data sources, local time with its offset for user data.
#pragma once

#include <chrono>
#include <string>

namespace lumara {

// 2025-03-01T14:04:05Z (seconds precision).
std::string utc_now_rfc3339();
// Local time with the local offset as +HH:MM (never "Z") and as many fraction digits
// as the clock value needs: none, 3, 6 or 9.
std::string local_rfc3339(std::chrono::system_clock::time_point when);
std::string local_now_rfc3339();

}  // namespace lumara
