// Diagnostics that are on only while QURAN_DEBUG is present (the empty value counts):
// the time-stamped log on standard error and the checks of window captures.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "core/error.h"

namespace lumara {

// Read at each call, never cached.
bool debug_enabled();

// "[   12.345] msg": seconds since the first logged line, 9 characters, 3 decimals. Control
// characters of msg are written escaped (\x1b, \u009b), so the line cannot steer a
// terminal or pass for several lines.
std::string debug_line(double seconds, std::string_view msg);

// Writes one log line on `out` when diagnostics are on; the first call that gets
// that far fixes the log's origin. Safe from any thread.
void debug_log(std::string_view msg, std::ostream& out);

// The file a capture named `name` goes to, or the Invalid error that refuses it.
Result<std::filesystem::path> debug_shot_path(std::string_view name);

}  // namespace lumara
