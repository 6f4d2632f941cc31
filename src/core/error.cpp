/*
 * Maps each ErrorCode to its snake_case code name and its variant name through one table indexed
 * by the enum's value. It also builds the detail text and the JSON object of a CoreError.
 */
#include "core/error.h"

#include <array>

namespace lumara {
namespace {

struct Names {
  std::string_view code;
  std::string_view variant;
};

// The rows must follow the declaration order of ErrorCode, since the enum's value is the index.
// `.at` throws std::out_of_range for a value past the table.
constexpr std::array<Names, kErrorCodeCount> kNames{{
    {"database", "Database"},
    {"io", "Io"},
    {"download", "Download"},
    {"network", "Network"},
    {"invalid", "Invalid"},
    {"bundle_missing", "BundleMissing"},
    {"bundle_mismatch", "BundleMismatch"},
    {"unknown_reciter", "UnknownReciter"},
    {"download_busy", "DownloadBusy"},
    {"download_stopped", "DownloadStopped"},
    {"download_interrupted", "DownloadInterrupted"},
    {"stop_download_first", "StopDownloadFirst"},
    {"not_downloaded", "NotDownloaded"},
    {"not_mp3", "NotMp3"},
    {"too_large", "TooLarge"},
    {"write_interrupted", "WriteInterrupted"},
    {"no_timing", "NoTiming"},
    {"bad_timing", "BadTiming"},
    {"no_playable_timing", "NoPlayableTiming"},
}};

}  // namespace

std::string_view error_code_name(ErrorCode code) {
  return kNames.at(static_cast<size_t>(code)).code;
}

std::string_view error_code_variant(ErrorCode code) {
  return kNames.at(static_cast<size_t>(code)).variant;
}

// For example, `coded(TooLarge, "x")` gives "TooLarge: x", while Io and Invalid give the message
// alone. The final return is reached only for a Kind value outside its enumerators.
std::string CoreError::detail() const {
  switch (kind_) {
    case Kind::Db:
      return "database: " + message_;
    case Kind::Download:
      return "download: " + message_;
    case Kind::Io:
    case Kind::Invalid:
      return message_;
    case Kind::Coded:
      return std::string(error_code_variant(code_)) + ": " + message_;
  }
  return message_;
}

nlohmann::ordered_json CoreError::to_json() const {
  nlohmann::ordered_json out;
  // The code comes from `code_`, so an error built by `db` reports "database".
  out["code"] = std::string(error_code_name(code_));
  out["detail"] = detail();
  return out;
}

}  // namespace lumara
