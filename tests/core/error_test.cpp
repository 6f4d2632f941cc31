/*
 * Fixes the wire form of CoreError. Every ErrorCode must map to its snake_case name in declaration
 * order. to_json must give an object with code first and detail second, whose detail text depends
 * on the factory used.
 */
#include <gtest/gtest.h>

#include "core/error.h"

namespace lumara {
namespace {

TEST(CoreError, EveryCodeSerialisesToItsSnakeCaseName) {
  const std::vector<std::pair<ErrorCode, std::string>> cases = {
      {ErrorCode::Database, "database"},
      {ErrorCode::Io, "io"},
      {ErrorCode::Download, "download"},
      {ErrorCode::Network, "network"},
      {ErrorCode::Invalid, "invalid"},
      {ErrorCode::BundleMissing, "bundle_missing"},
      {ErrorCode::BundleMismatch, "bundle_mismatch"},
      {ErrorCode::UnknownReciter, "unknown_reciter"},
      {ErrorCode::DownloadBusy, "download_busy"},
      {ErrorCode::DownloadStopped, "download_stopped"},
      {ErrorCode::DownloadInterrupted, "download_interrupted"},
      {ErrorCode::StopDownloadFirst, "stop_download_first"},
      {ErrorCode::NotDownloaded, "not_downloaded"},
      {ErrorCode::NotMp3, "not_mp3"},
      {ErrorCode::TooLarge, "too_large"},
      {ErrorCode::WriteInterrupted, "write_interrupted"},
      {ErrorCode::NoTiming, "no_timing"},
      {ErrorCode::BadTiming, "bad_timing"},
      {ErrorCode::NoPlayableTiming, "no_playable_timing"},
  };
  // The size check ties the table to kErrorCodeCount, so a new code without a row here fails. The
  // index check then pins each code's numeric value to its position.
  ASSERT_EQ(cases.size(), static_cast<size_t>(kErrorCodeCount));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(cases[i].first), i) << "declaration order of " << cases[i].second;
    EXPECT_EQ(error_code_name(cases[i].first), cases[i].second);
    EXPECT_EQ(CoreError::coded(cases[i].first, "m").to_json()["code"], cases[i].second);
  }
}

// Detail text depends on the factory. db and download prefix their category and a colon, io and
// invalid keep the message as given, and coded prefixes the enumerator name: UnknownReciter with
// "x" gives "UnknownReciter: x".
TEST(CoreError, ObjectHasExactlyCodeThenDetail) {
  struct Case {
    CoreError error;
    std::string code;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {CoreError::db("no such table: ayat"), "database", "database: no such table: ayat"},
      {CoreError::io("No such file or directory"), "io", "No such file or directory"},
      {CoreError::download("HTTP 500"), "download", "download: HTTP 500"},
      {CoreError::invalid("bad range"), "invalid", "bad range"},
      {CoreError::coded(ErrorCode::UnknownReciter, "x"), "unknown_reciter", "UnknownReciter: x"},
      {CoreError::coded(ErrorCode::BundleMismatch, "a.txt (SHA-256 00)"), "bundle_mismatch",
       "BundleMismatch: a.txt (SHA-256 00)"},
  };
  for (const auto& c : cases) {
    const auto object = c.error.to_json();
    // Comparing dumped text against an ordered_json enforces both the exact key set and the order
    // code, then detail.
    EXPECT_EQ(object.dump(),
              nlohmann::ordered_json({{"code", c.code}, {"detail", c.detail}}).dump());
  }
}

}  // namespace
}  // namespace lumara
