// The stand-in against real clients: libcurl for the routes and faults, libmpg123
// (gapless) for the length of what is served, and the lumara-testhost program itself.
#include <curl/curl.h>
#include <fcntl.h>
#include <mpg123.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio/catalogue.h"
#include "stand_in.h"
#include "tones.h"

// Passed to posix_spawn in spawn(), so each child program runs with the test's own environment.
extern char** environ;

namespace lumara::testhost {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One MP3 frame of MPEG-2 Layer III at 22,050 Hz.
constexpr double kFrameMs = 576.0 * 1000.0 / kSampleRate;

// What one request gave. status stays 0 when no HTTP answer arrived, as under the `down` fault,
// where code is CURLE_GOT_NOTHING.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case

  // An absent header reads as the empty string, so a test can compare it with "" rather than first
  // checking that it is present.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// libcurl write callback. It must return the whole size * count it was given; a smaller count
// makes curl abort the transfer with a write error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// libcurl calls this once per header line, including the status line and the closing blank line.
// Those have no colon and are skipped. A repeated header keeps its last value.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* out) {
  std::string line(data, size * count);
  if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    // Trims leading spaces and the trailing CR/LF, so "Content-Range: bytes 0-99/100\r\n" is
    // stored as "content-range" → "bytes 0-99/100". An all-space value becomes empty, because npos
    // + 1 wraps to 0.
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of("\r\n ") + 1);
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * count;
}

// One blocking GET. The range is given without "bytes=" (for example "1000-"), and curl adds that
// prefix itself; this is why ranges() later records "bytes=1000-". Redirects are not followed.
Reply get(const std::string& url, const std::string& range = "") {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  // Bounds each request so that a stalled fault case fails the test instead of hanging it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
  // Keeps proxy settings from the environment away from these loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  reply.code = curl_easy_perform(curl);
  // libcurl reports 0 here when no response came back at all.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_cleanup(curl);
  return reply;
}

// Accepts a body over 128 bytes that starts with an ID3 tag or with MPEG frame sync (0xFF, then
// the top three bits of the next byte set). The length check also makes bytes[1] valid to read.
bool looks_like_mp3(const std::string& bytes) {
  return bytes.size() > 128 &&
         (bytes.starts_with("ID3") || (static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                       static_cast<unsigned char>(bytes[1]) >= 0xE0));
}

// Samples that a gapless decoder gets out of an MP3 (encoder delay and padding
// removed), or -1 when it does not decode.
long decoded_samples(const std::string& bytes) {
  // The decoder is fed the whole file at once, and gapless mode trims the encoder delay and
  // padding given in the LAME header.
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return -1;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  // Allows only mono signed 16-bit output at kSampleRate. Each output sample is then exactly 2
  // bytes, which the loop relies on when it divides by 2.
  mpg123_format_none(mh);
  mpg123_format(mh, kSampleRate, MPG123_MONO, MPG123_ENC_SIGNED_16);
  long samples = -1;
  if (mpg123_open_feed(mh) == MPG123_OK &&
      mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ==
          MPG123_OK) {
    samples = 0;
    std::vector<unsigned char> out(64 * 1024);
    // Decodes until the fed data is used up. NEW_FORMAT, and OK with output, keep going.
    // NEED_MORE, DONE or an empty OK mean the end. Any other code marks the file undecodable (-1).
    for (;;) {
      std::size_t done = 0;
      const int rc = mpg123_read(mh, out.data(), out.size(), &done);
      samples += static_cast<long>(done / 2);
      if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0)) continue;
      if (rc != MPG123_NEED_MORE && rc != MPG123_DONE && rc != MPG123_OK) samples = -1;
      break;
    }
  }
  mpg123_delete(mh);
  return samples;
}

// Each test gets a fresh StandIn with 400 ms ayat. Its cache folder is the same
// LUMARA_TESTHOST_CACHE path for every test.
class StandInTest : public ::testing::Test {
 protected:
  // Runs once before any easy handle is made, as libcurl requires.
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  StandInTest() {
    Options options;
    options.ayah_length = 400ms;
    options.cache = LUMARA_TESTHOST_CACHE;
    host = std::make_unique<StandIn>(options);
    // The base URLs come from the first per-ayah entry and the first per-surah entry in the
    // catalogue. If either kind is missing, its base stays empty, and the route test's asserts
    // stop there.
    for (const auto& reciter : reciter_catalogue()) {
      if (const auto* a = std::get_if<PerAyah>(&reciter.source); a && ayah_base.empty()) {
        ayah_base = host->url() + "/quran/audio/" + std::to_string(reciter.bitrate) + "/" +
                    std::string(a->edition) + "/";
        edition = a->edition;
        bitrate = reciter.bitrate;
      }
      if (const auto* s = std::get_if<PerSurah>(&reciter.source); s && surah_base.empty()) {
        surah_base = host->url() + "/audio/" + std::string(s->path) + "/";
        read = s->read;
      }
    }
  }

  std::string timing_url(unsigned surah, unsigned r) const {
    return host->url() + "/api/v3/ayat_timing?surah=" + std::to_string(surah) +
           "&read=" + std::to_string(r);
  }

  std::unique_ptr<StandIn> host;
  std::string ayah_base, surah_base;
  // Views the catalogue entry's edition rather than owning a copy.
  std::string_view edition;
  unsigned bitrate = 0;
  unsigned read = 0;
};

TEST_F(StandInTest, RoutesAnswerTheServedBytesAndUnknownNamesAre404) {
  ASSERT_FALSE(ayah_base.empty());
  ASSERT_FALSE(surah_base.empty());
  const std::string surah_path = surah_base.substr(host->url().size() + 7);  // after /audio/
  struct Case {
    std::string url;
    long status;
    std::string body;  // expected bytes when 200
  };
  // Besides the in-range files, these cases check what the routes refuse. Global ayah 0 and 6237
  // lie outside 1..6236, and a leading zero ("01") is refused. Also refused: a bitrate or edition
  // the catalogue does not pair, surah 115, a surah number not padded to three digits, an unknown
  // path or read, the index before set_index, and unknown routes.
  const std::vector<Case> cases = {
      {ayah_base + "1.mp3", 200, host->ayah_file(1, 1)},
      {ayah_base + "9.mp3", 200, host->ayah_file(2, 2)},  // 1:1..7, then 2:1 is 8
      {ayah_base + "6236.mp3", 200, host->ayah_file(114, 6)},
      {surah_base + "001.mp3", 200, host->surah_file(1)},
      {surah_base + "114.mp3", 200, host->surah_file(114)},
      {ayah_base + "0.mp3", 404, ""},
      {ayah_base + "6237.mp3", 404, ""},
      {ayah_base + "01.mp3", 404, ""},
      {host->url() + "/quran/audio/" + std::to_string(bitrate + 1) + "/" + std::string(edition) +
           "/1.mp3",
       404, ""},
      {host->url() + "/quran/audio/" + std::to_string(bitrate) + "/ar.nobody/1.mp3", 404, ""},
      {surah_base + "115.mp3", 404, ""},
      {surah_base + "1.mp3", 404, ""},
      {host->url() + "/audio/nobody/r1/001.mp3", 404, ""},
      {timing_url(1, 65000), 404, ""},
      {timing_url(115, read), 404, ""},
      {host->url() + "/index/index.json", 404, ""},
      {host->url() + "/elsewhere", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Reply reply = get(c.url);
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, c.status);
    // Failing answers are checked only for their status; their bodies are not compared.
    if (c.status != 200) continue;
    EXPECT_TRUE(looks_like_mp3(reply.body));
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.header("content-type"), "audio/mpeg");
    EXPECT_EQ(reply.header("content-length"), std::to_string(c.body.size()));
  }
  // Odd and even ayat sound different; the per-surah file carries an ID3 tag, the
  // per-ayah files start with a frame.
  EXPECT_NE(host->ayah_file(1, 1), host->ayah_file(1, 2));
  EXPECT_TRUE(host->surah_file(1).starts_with("ID3"));
  EXPECT_EQ(static_cast<unsigned char>(host->ayah_file(1, 1)[0]), 0xFF);
  // Surah 1 has 7 ayat, so ayah 8 is out of range.
  EXPECT_THROW(host->ayah_file(1, 8), std::out_of_range);
  EXPECT_THROW(host->surah_file(0), std::out_of_range);
}

TEST_F(StandInTest, TimingListsMatchTheDecodedPerSurahFiles) {
  const auto counts = surah_ayah_counts();
  ASSERT_TRUE(counts);
  for (unsigned surah : {1u, 2u, 108u}) {
    SCOPED_TRACE(surah);
    const Reply reply = get(timing_url(surah, read));
    ASSERT_EQ(reply.status, 200);
    const auto list = nlohmann::json::parse(reply.body);
    const unsigned ayat = (*counts)[surah - 1];
    // The list has one extra entry, the ayah 0 lead-in, at 0–0 ms.
    ASSERT_EQ(list.size(), ayat + 1u);
    EXPECT_EQ(list[0]["ayah"], 0);
    EXPECT_EQ(list[0]["start_time"], 0);
    EXPECT_EQ(list[0]["end_time"], 0);
    std::uint32_t previous_end = 0;
    // Each ayah must start exactly where the previous one ended, so the list has no gaps or
    // overlaps. It must also last longer than 0 ms.
    for (unsigned k = 1; k <= ayat; ++k) {
      EXPECT_EQ(list[k]["ayah"], k);
      EXPECT_EQ(list[k]["start_time"], previous_end);
      EXPECT_GT(list[k]["end_time"].get<std::uint32_t>(), previous_end);
      previous_end = list[k]["end_time"];
    }
    // timing() leaves out the lead-in, so it has one entry per ayah and must end at the same
    // millisecond as the served list.
    const auto spans = host->timing(static_cast<std::uint16_t>(surah));
    ASSERT_EQ(spans.size(), ayat);
    EXPECT_EQ(spans.back().second, previous_end);

    // Gapless decoding (the LAME header's delay and padding removed) gives back exactly
    // the samples synthesised; the list ends where the audio ends.
    const long samples = decoded_samples(host->surah_file(static_cast<std::uint16_t>(surah)));
    EXPECT_EQ(samples, static_cast<long>(ayat * ayah_samples(400)));
    // The list's end may differ from the decoded length by up to one frame: 576 × 1000 / 22,050 ≈
    // 26.1 ms.
    EXPECT_NEAR(samples * 1000.0 / kSampleRate, previous_end, kFrameMs);
  }
  EXPECT_EQ(decoded_samples(host->ayah_file(1, 1)), static_cast<long>(ayah_samples(400)));
}

TEST_F(StandInTest, RangesAnswer206WithTheTailAnd416PastTheEnd) {
  const std::string file = host->surah_file(1);
  const std::string total = std::to_string(file.size());
  struct Case {
    std::uint64_t from;
    long status;
    std::string content_range;
  };
  const std::vector<Case> cases = {
      {0, 206, "bytes 0-" + std::to_string(file.size() - 1) + "/" + total},
      {1000, 206, "bytes 1000-" + std::to_string(file.size() - 1) + "/" + total},
      {file.size() - 1, 206,
       "bytes " + std::to_string(file.size() - 1) + "-" + std::to_string(file.size() - 1) + "/" +
           total},
      {file.size(), 416, "bytes */" + total},
      {file.size() + 5000, 416, "bytes */" + total},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const Reply reply = get(surah_base + "001.mp3", std::to_string(c.from) + "-");
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.header("content-range"), c.content_range);
    if (c.status == 206) {
      EXPECT_EQ(reply.body, file.substr(c.from));
      EXPECT_EQ(reply.header("content-length"), std::to_string(file.size() - c.from));
    }
  }
  const Reply whole = get(surah_base + "001.mp3");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("accept-ranges"), "bytes");
  // Five ranged requests plus one whole request, all counted under /audio/.
  EXPECT_EQ(host->requests("/audio/"), cases.size() + 1);
  // Ranges are recorded in arrival order and in the form curl sends them, with the "bytes="
  // prefix.
  EXPECT_EQ(host->ranges(),
            (std::vector<std::string>{
                "bytes=0-", "bytes=1000-", "bytes=" + std::to_string(file.size() - 1) + "-",
                "bytes=" + total + "-", "bytes=" + std::to_string(file.size() + 5000) + "-"}));
}

// Each case replaces the whole fault set before its one request, so no fault carries over from the
// previous case.
TEST_F(StandInTest, FaultsShowToTheClient) {
  const std::string surah = host->surah_file(1);
  const std::string ayah = host->ayah_file(1, 1);
  const auto half = [](const std::string& s) { return s.size() / 2; };
  struct Case {
    std::string name;
    Faults faults;
    std::string url;
    std::string range;
    CURLcode code;
    long status;
    std::size_t body_bytes;  // when status is 200 or 206, or on a cut body
    std::string header;      // a header that must hold `value`
    std::string value;
  };
  Faults f503;
  f503.fail_503 = 1;
  Faults missing;
  missing.not_found = true;
  Faults down;
  down.down = true;
  Faults drop;
  drop.drop_after = 1000;
  drop.drops = 1;
  Faults wrong_range;
  wrong_range.wrong_content_range = true;
  Faults refuse;
  refuse.refuse_range = true;
  Faults short_body;
  short_body.short_body = true;
  Faults html;
  html.html = true;
  const std::string last = std::to_string(surah.size() - 1);
  const std::string total = std::to_string(surah.size());
  const std::vector<Case> cases = {
      {"503 on audio", f503, ayah_base + "1.mp3", "", CURLE_OK, 503, 0, "", ""},
      {"404 on audio", missing, surah_base + "001.mp3", "", CURLE_OK, 404, 0, "", ""},
      {"404 leaves timing", missing, timing_url(1, read), "", CURLE_OK, 200, 0, "", ""},
      {"down", down, timing_url(1, read), "", CURLE_GOT_NOTHING, 0, 0, "", ""},
      {"drop after 1000", drop, surah_base + "001.mp3", "", CURLE_PARTIAL_FILE, 200, 1000,
       "content-length", total},
      {"wrong start", wrong_range, surah_base + "001.mp3", "1000-", CURLE_OK, 206, surah.size(),
       "content-range", "bytes 0-" + last + "/" + total},
      {"refused range", refuse, surah_base + "001.mp3", "1000-", CURLE_OK, 416, 0, "content-range",
       "bytes */1001"},
      {"refusal spares whole files", refuse, surah_base + "001.mp3", "", CURLE_OK, 200,
       surah.size(), "", ""},
      {"short per-surah", short_body, surah_base + "001.mp3", "", CURLE_PARTIAL_FILE, 200,
       half(surah), "content-length", total},
      {"short per-ayah", short_body, ayah_base + "1.mp3", "", CURLE_PARTIAL_FILE, 200, half(ayah),
       "content-length", std::to_string(ayah.size())},
      {"html", html, ayah_base + "1.mp3", "", CURLE_OK, 200, 0, "content-type",
       "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->set_faults(c.faults);
    const Reply reply = get(c.url, c.range);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.status, c.status);
    // A body_bytes of 0 means the body size is not checked, as for the 503, 404 and down cases.
    if (c.body_bytes > 0) {
      EXPECT_EQ(reply.body.size(), c.body_bytes);
    }
    if (!c.header.empty()) {
      EXPECT_EQ(reply.header(c.header), c.value);
    }
    if (c.name == "html") {
      EXPECT_TRUE(reply.body.starts_with("<!doctype html>"));
    }
    if (c.name == "wrong start") {
      EXPECT_EQ(reply.body, surah);
    }
  }
  host->set_faults({});
  // Two requests went to /api/: the one under not_found and the one under down, which was closed
  // unanswered.
  EXPECT_EQ(host->requests("/api/"), 2u);  // the unanswered request counts too
}

// fail_503 = 2 is spent by the next two audio requests, whether per-ayah or per-surah, and drops =
// 1 by the next body. After that the counters read 0, and requests are answered normally.
TEST_F(StandInTest, CountedFaultsRunOutAndTheServiceRecovers) {
  Faults faults;
  faults.fail_503 = 2;
  faults.drop_after = 500;
  faults.drops = 1;
  host->set_faults(faults);
  EXPECT_EQ(get(ayah_base + "1.mp3").status, 503);
  EXPECT_EQ(get(surah_base + "001.mp3").status, 503);
  EXPECT_EQ(host->faults().fail_503, 0u);
  const Reply cut = get(surah_base + "001.mp3");
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body.size(), 500u);
  EXPECT_EQ(host->faults().drops, 0u);
  // The client resumes where the cut left it.
  const Reply rest = get(surah_base + "001.mp3", "500-");
  EXPECT_EQ(rest.code, CURLE_OK);
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(cut.body + rest.body, host->surah_file(1));

  faults = {};
  faults.down = true;
  host->set_faults(faults);
  EXPECT_EQ(get(ayah_base + "1.mp3").code, CURLE_GOT_NOTHING);
  host->set_faults({});
  EXPECT_EQ(get(ayah_base + "1.mp3").status, 200);
}

TEST_F(StandInTest, TimingFaultsAndTheIndex) {
  Faults faults;
  faults.timing_out_of_order = true;
  host->set_faults(faults);
  auto list = nlohmann::json::parse(get(timing_url(1, read)).body);
  std::vector<unsigned> order;
  for (const auto& entry : list) order.push_back(entry["ayah"]);
  // The lead-in stays first; ayat 2 and 3 swap places and the rest keep their order.
  EXPECT_EQ(order, (std::vector<unsigned>{0, 1, 3, 2, 4, 5, 6, 7}));

  faults = {};
  faults.timing_empty = true;
  host->set_faults(faults);
  EXPECT_EQ(get(timing_url(1, read)).body, "[]");
  host->set_faults({});

  host->set_index(R"({"updated":"s1","entries":[]})");
  host->set_override("fix-001.json", "[[0,100]]");
  const Reply index = get(host->url() + "/index/index.json");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, R"({"updated":"s1","entries":[]})");
  EXPECT_EQ(index.header("content-type"), "application/json");
  EXPECT_EQ(get(host->url() + "/index/fix-001.json").body, "[[0,100]]");
  EXPECT_EQ(get(host->url() + "/index/other.json").status, 404);
}

TEST_F(StandInTest, LatencyAndBandwidthSlowTheAnswers) {
  const std::string file = host->surah_file(1);
  Faults faults;
  faults.latency = 300ms;
  host->set_faults(faults);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get(timing_url(1, read)).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  faults = {};
  // At twice the file size per second, the whole body takes about 500 ms. The check asks for at
  // least 400 ms, below that nominal time.
  faults.bandwidth = file.size() * 2;  // half a second for the whole file
  host->set_faults(faults);
  start = std::chrono::steady_clock::now();
  const Reply paced = get(surah_base + "001.mp3");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  EXPECT_EQ(paced.body, file);
}

TEST_F(StandInTest, RejectsWhatCannotBeEncoded) {
  Options options;
  for (unsigned kbps : {32u, 48u, 192u}) {  // no room for the LAME header, or not MPEG-2
    options.bitrate = kbps;
    // Construction itself throws, so no host is made for these bitrates.
    EXPECT_THROW(StandIn{options}, std::runtime_error) << kbps;
  }
}

// The program: --help, refusing other addresses, and serving until SIGTERM.
struct Program {
  // pid is -1 when the pipe or the spawn failed. out is the read end of a pipe on the child's
  // stdout.
  pid_t pid = -1;
  int out = -1;
};

// argv points into the caller's strings, which must stay alive through posix_spawn. argv[0] is
// used as a path, with no PATH search.
Program spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes into the pipe. Its stderr goes to /dev/null, so error messages never
  // reach the first line read.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child drops its copy of the read end; it keeps only the write end as its stdout.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  Program program;
  if (posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    program.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end. Otherwise read_line would never see end of file once the
  // child exits without printing, and the test would block.
  close(pipe_fds[1]);
  program.out = pipe_fds[0];
  return program;
}

// Reads one byte at a time, so nothing past the first newline is taken. It returns the line
// without the newline, or what came before end of file; that is empty for the error cases.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// Returns -1 when the child ended by a signal rather than by exiting.
int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TesthostProgram, ServesUntilTerminatedAndListensOnLoopbackOnly) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string first_line_starts;
  };
  // The refused cases have an empty expected prefix, which every line starts with, so only their
  // exit code 2 is checked. Port 70000 does not fit in 16 bits.
  const std::vector<Case> cases = {
      {{LUMARA_TESTHOST_BINARY, "--help"}, 0, "Usage: lumara-testhost"},
      {{LUMARA_TESTHOST_BINARY, "--host", "0.0.0.0"}, 2, ""},
      {{LUMARA_TESTHOST_BINARY, "--port", "70000"}, 2, ""},
      {{LUMARA_TESTHOST_BINARY, "--bogus"}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Program program = spawn(c.args);
    ASSERT_GT(program.pid, 0);
    const std::string line = read_line(program.out);
    close(program.out);
    EXPECT_EQ(wait_exit(program.pid), c.exit);
    EXPECT_TRUE(line.starts_with(c.first_line_starts)) << line;
  }

  // With --port 0, the program's first stdout line is its url. --timing-empty must make the timing
  // lists answer "[]".
  Program program = spawn({LUMARA_TESTHOST_BINARY, "--port", "0", "--ayah-length", "400", "--cache",
                           LUMARA_TESTHOST_CACHE, "--timing-empty"});
  ASSERT_GT(program.pid, 0);
  const std::string url = read_line(program.out);
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  unsigned read_number = 0;
  // Takes the read of the last per-surah entry in the catalogue, because the loop does not stop at
  // the first one.
  for (const auto& reciter : reciter_catalogue()) {
    if (const auto* s = std::get_if<PerSurah>(&reciter.source)) read_number = s->read;
  }
  const Reply reply = get(url + "/api/v3/ayat_timing?surah=1&read=" + std::to_string(read_number));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "[]");
  kill(program.pid, SIGTERM);
  // Exit status 0 means the program handled SIGTERM and exited normally. Being killed by the
  // signal would read as -1.
  EXPECT_EQ(wait_exit(program.pid), 0);
  close(program.out);
}

}  // namespace
}  // namespace lumara::testhost
