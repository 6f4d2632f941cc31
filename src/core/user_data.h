// User data commands: bookmarks, starred ayat, settings and the last place read.
//
// Threads: run on the main loop under the Db lock. A command that reads before it writes
// does both in one IMMEDIATE transaction, so that it waits for another process's write.
// Bookmarks, stars and the last place are refused ("no such ayah") for places that do
// not exist.
#pragma once

#include <cstdint>
#include <string>

#include "core/bridge.h"
#include "core/db.h"

namespace lumara {

inline constexpr size_t kSettingKeyMax = 64;      // bytes
inline constexpr size_t kSettingValueMax = 4096;  // bytes

Result<Json> bookmarks(DbState& db);
Result<Json> toggle_bookmark(DbState& db, std::uint16_t surah, std::uint16_t ayah);
Result<Json> remove_bookmark(DbState& db, std::int64_t id);
Result<RawJson> starred(DbState& db);  // JSON text, written directly (it can be long)
Result<Json> toggle_star(DbState& db, std::uint16_t surah, std::uint16_t ayah);
Result<Json> settings(DbState& db);
Result<Json> set_setting(DbState& db, const std::string& key, const std::string& value);
Result<Json> last_read(DbState& db);
Result<Json> set_last_read(DbState& db, std::uint16_t surah, std::uint16_t ayah);

// The statement behind set_setting, for callers that already hold the connection.
Result<void> store_setting(Connection& db, const std::string& key, const std::string& value);

}  // namespace lumara
