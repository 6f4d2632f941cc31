// The core's error type. Every operation returns its value or a CoreError; the
// command bridge turns an error into the {code, detail} object the window reads.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumara {

// Declaration order is part of the interface: the window knows these codes by name.
enum class ErrorCode : std::uint8_t {
  Database,
  Io,
  Download,
  Network,
  Invalid,
  BundleMissing,
  BundleMismatch,
  UnknownReciter,
  DownloadBusy,
  DownloadStopped,
  DownloadInterrupted,
  StopDownloadFirst,
  NotDownloaded,
  NotMp3,
  TooLarge,
  WriteInterrupted,
  NoTiming,
  BadTiming,
  NoPlayableTiming,
};

inline constexpr int kErrorCodeCount = 19;

// "bundle_missing" for BundleMissing.
std::string_view error_code_name(ErrorCode code);
// "BundleMissing" for BundleMissing.
std::string_view error_code_variant(ErrorCode code);

class CoreError {
 public:
  enum class Kind : std::uint8_t { Db, Io, Download, Invalid, Coded };

  static CoreError db(std::string sqlite_message) {
    return {Kind::Db, ErrorCode::Database, std::move(sqlite_message)};
  }
  static CoreError io(std::string system_message) {
    return {Kind::Io, ErrorCode::Io, std::move(system_message)};
  }
  static CoreError download(std::string message) {
    return {Kind::Download, ErrorCode::Download, std::move(message)};
  }
  static CoreError invalid(std::string message) {
    return {Kind::Invalid, ErrorCode::Invalid, std::move(message)};
  }
  static CoreError coded(ErrorCode code, std::string message) {
    return {Kind::Coded, code, std::move(message)};
  }

  Kind kind() const { return kind_; }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }

  // The text shown as `detail`: "database: …", the system message, "download: …",
  // the message, or "Variant: message".
  std::string detail() const;
  // {"code": …, "detail": …}, in that order.
  nlohmann::ordered_json to_json() const;

  bool operator==(const CoreError&) const = default;

 private:
  CoreError(Kind kind, ErrorCode code, std::string message)
      : kind_(kind), code_(code), message_(std::move(message)) {}
  Kind kind_;
  ErrorCode code_;
  std::string message_;
};

template <class T>
using Result = std::expected<T, CoreError>;

// Shorthand for `return fail(CoreError::invalid("bad range"));`.
inline std::unexpected<CoreError> fail(CoreError error) {
  return std::unexpected(std::move(error));
}

// The error of the first failed result among several, if any:
//   if (auto e = first_error(a, b, c)) return fail(*e);
template <class... Results>
std::optional<CoreError> first_error(const Results&... results) {
  std::optional<CoreError> found;
  ((found = !found && !results ? std::optional<CoreError>(results.error()) : found), ...);
  return found;
}

}  // namespace lumara
