// The --audio mode of the built program against the loopback stand-in: a line of JSON per
// progress event, the exit status, Ctrl-C, and a kill in the middle of a file followed by
// a run that resumes it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "app/run_lumara.h"
#include "audio/catalogue.h"
#include "audio/timing.h"
#include "core/paths.h"
#include "support/fixtures.h"
#include "testhost/fixtures.h"

namespace lumara {
namespace {

#ifdef LUMARA_BINARY
namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using testhost::read_all;

class AudioMode : public ::testing::Test {
 protected:
  testing::ScratchDir xdg;
  testhost::StandIn host{testhost::cached_options()};

  fs::path folder(const std::string& id) { return xdg.path() / kBundleId / "audio" / id; }
  testing::ProcessRun audio(const std::string& id, const testing::OnLine& on_line = {},
                            int signal = SIGKILL) {
    return testing::run_lumara(xdg.path(), testing::data_dir().parent_path(), {"--audio", id},
                               on_line, {"QURAN_DEBUG=1", "LUMARA_SERVICES=" + host.url()}, signal);
  }
  void fill_except(const std::string& id, const std::set<std::uint16_t>& missing) {
    testhost::fill_except(folder(id), id, missing);
  }
};

TEST_F(AudioMode, PrintsOneProgressObjectPerLineAndExitsZero) {
  fill_except("minshawi", {112});
  const auto run = audio("minshawi");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_GE(run.out.size(), 2u);
  for (const auto& line : run.out) {
    const Json event = Json::parse(line);
    EXPECT_EQ(event["reciter"], "minshawi");
  }
  EXPECT_EQ(Json::parse(run.out.front())["state"], "downloading");
  EXPECT_EQ(Json::parse(run.out.back())["state"], "done");
  for (std::uint16_t a = 1; a <= 4; ++a) {
    EXPECT_EQ(read_all(folder("minshawi") / ayah_file_name(112, a)), host.ayah_file(112, a));
  }
}

TEST_F(AudioMode, FailuresEndWithTheirMessageAndStatusOne) {
  const auto unknown = audio("nobody");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_TRUE(unknown.err.starts_with("audio download failed: ")) << unknown.err;
  EXPECT_NE(unknown.err.find("nobody"), std::string::npos) << unknown.err;
  EXPECT_TRUE(unknown.out.empty());
}

// Ctrl-C stops the job cleanly and a kill stops it dead; either way the partial surah file
// stays partial and the next run resumes it by range.
TEST_F(AudioMode, InterruptedOrKilledMidFileTheNextRunResumes) {
  for (int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGKILL");
    fs::remove_all(folder("ajamy_surah"));
    fill_except("ajamy_surah", {2});
    testhost::Faults slow;
    slow.bandwidth = 200'000;  // surah 2 takes several seconds
    host.set_faults(slow);
    // Cut once 100 kB of surah 2 have arrived (the file phase's first event gives the
    // bytes already on disk).
    std::optional<std::uint64_t> at_start;
    const auto cut = audio(
        "ajamy_surah",
        [&](const std::string& line) {
          const Json event = Json::parse(line);
          if (event["state"] != "downloading" || event["lanes"] == 0) return false;
          const auto bytes = event["bytes"].get<std::uint64_t>();
          if (!at_start) at_start = bytes;
          return bytes > *at_start + 100'000;
        },
        signal);
    if (signal == SIGINT) {
      EXPECT_EQ(cut.exit_code, 1);
      EXPECT_NE(cut.err.find("DownloadStopped"), std::string::npos) << cut.err;
      EXPECT_EQ(Json::parse(cut.out.back())["state"], "stopped");
    } else {
      EXPECT_EQ(cut.signal, SIGKILL);
    }
    const fs::path part = folder("ajamy_surah") / "002.part";
    ASSERT_TRUE(fs::exists(part));
    EXPECT_FALSE(fs::exists(folder("ajamy_surah") / "002.mp3"));
    const auto kept = fs::file_size(part);
    EXPECT_EQ(read_all(part), host.surah_file(2).substr(0, kept));
    // Not counted: without the whole file the reciter is not installed.
    EXPECT_FALSE(
        reciter_files(*find_reciter("ajamy_surah"), folder("ajamy_surah"), *surah_ayah_counts())
            .installed());

    host.set_faults({});
    const auto resumed = audio("ajamy_surah");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(host.ranges().back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(read_all(folder("ajamy_surah") / "002.mp3"), host.surah_file(2));
    const auto files =
        reciter_files(*find_reciter("ajamy_surah"), folder("ajamy_surah"), *surah_ayah_counts());
    EXPECT_TRUE(files.installed());
    EXPECT_EQ(files.surahs, 114u);
    EXPECT_EQ(files.files, 6236u);
  }
}
#endif

}  // namespace
}  // namespace lumara
