// Per-surah files: resumption by Range, the answers a server may give, time limits, stops
// and the retry policy, against a real server on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "http/fetch.h"
#include "loopback_server.h"
#include "progress_recorder.h"
#include "support/fixtures.h"
#include "util/sha256.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LoopbackServer;
using testing::ProgressRecorder;
using testing::ScratchDir;

// Builds `size` bytes that open with "ID3" and continue with seed plus the index modulo 23, so two
// seeds give different bodies of equal length. For example, audio(5) is "ID3de". The resize trims
// the prefix when size is below 3.
std::string audio(size_t size, char seed = 'a') {
  std::string bytes = "ID3";
  while (bytes.size() < size) bytes.push_back(static_cast<char>(seed + bytes.size() % 23));
  bytes.resize(size);
  return bytes;
}

// A missing file reads as nullopt, so an expected std::optional compares directly, with nullopt
// meaning the file must not exist.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Unwraps HttpClient::make by throwing the error detail, so a test that cannot build a client
// fails with that text instead of touching an empty result. The 60 s default keeps ordinary tests
// far from the limit; only the read-limit test passes a tighter one.
std::shared_ptr<HttpClient> client(TimeLimit kind = TimeLimit::Read,
                                   std::chrono::milliseconds limit = 60s) {
  auto made = HttpClient::make(kind, limit);
  if (!made) throw std::runtime_error(made.error().detail());
  return *made;
}

// What the server answers for /001.mp3.
struct Answer {
  int status = 200;
  std::string content_range;  // empty: no header
  std::string body;
  bool chunked = false;  // no Content-Length
  // Announces this length, sends `body`, then closes the connection (0: not used).
  size_t announce_then_drop = 0;
};

// Registers one /001.mp3 handler for the whole fixture. Each request reads the Answer current at
// that moment, so a test changes what the server says between fetches with set_answer instead of
// adding routes. Other tests add their own paths on the same server.
class SurahFileTest : public ::testing::Test {
 protected:
  SurahFileTest() {
    server.server().Get("/001.mp3", [this](const httplib::Request&, httplib::Response& res) {
      // Copied under the lock because the handler runs on the server's thread while the test
      // thread may call set_answer.
      const Answer a = answer();
      res.status = a.status;
      if (!a.content_range.empty()) res.set_header("Content-Range", a.content_range);
      if (a.chunked) {
        // Chunked encoding leaves out Content-Length. The provider hands out at most 512 bytes per
        // call and signals done once offset reaches the end of the body.
        res.set_chunked_content_provider(
            "audio/mpeg", [body = a.body](size_t offset, httplib::DataSink& sink) {
              if (offset >= body.size()) {
                sink.done();
                return true;
              }
              return sink.write(body.data() + offset, std::min<size_t>(512, body.size() - offset));
            });
      } else if (a.announce_then_drop > 0) {
        // Content-Length is the announced size, but the provider only has `body`; once offset
        // reaches its end, returning false aborts the response. With 3000 announced and a
        // 1000-byte body, the client gets 1000 bytes and then a closed connection.
        res.set_content_provider(a.announce_then_drop, "audio/mpeg",
                                 [body = a.body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset >= body.size()) return false;  // closes
                                   return sink.write(body.data() + offset, body.size() - offset);
                                 });
      } else {
        res.set_content(a.body, "audio/mpeg");
      }
    });
  }

  void set_answer(Answer a) {
    std::lock_guard lock(lock_);
    answer_ = std::move(a);
  }
  Answer answer() {
    std::lock_guard lock(lock_);
    return answer_;
  }

  LoopbackServer server;
  ScratchDir dir;
  // part is where these tests expect fetch_surah_file to keep the unfinished download of
  // final_path; cases write it before a fetch and read it after.
  std::filesystem::path final_path = dir.path() / "001.mp3";
  std::filesystem::path part = dir.path() / "001.part";
  std::string url = server.url("/001.mp3");

 private:
  // Guards answer_ between the test thread and the server's handler thread.
  std::mutex lock_;
  Answer answer_;
};

// Every case starts from a 1000-byte partial file and makes one call. It then checks the result,
// both files afterwards and the bytes reported to progress.
TEST_F(SurahFileTest, AnswersToAResumedRequest) {
  const std::string whole = audio(3000);
  const std::string head = whole.substr(0, 1000);
  const std::string tail = whole.substr(1000);
  const std::string done_partial = audio(1000, 'k');
  struct Case {
    const char* name;
    std::string partial;
    Answer answer;
    std::optional<std::string> error;  // the message, after "{url}: "
    ErrorCode code = ErrorCode::Download;
    std::optional<std::string> final_file;  // its content when it must exist
    std::optional<std::string> partial_after;
    std::uint64_t bytes = 0;  // reported as received
  };
  // Fields follow Case order, and omitted trailing ones keep their defaults. The 413 bytes in the
  // last case are the whole HTML body: 6 + 400 + 7. In the short 206 case, the 1000 received bytes
  // are appended, leaving a 2000-byte partial file.
  const Case cases[] = {
      {"206 at the offset appends",
       head,
       {206, "bytes 1000-2999/3000", tail},
       std::nullopt,
       {},
       whole,
       std::nullopt,
       2000},
      {"200 rewrites from the start",
       std::string(1000, 'x'),
       {200, "", whole},
       std::nullopt,
       {},
       whole,
       std::nullopt,
       3000},
      {"206 elsewhere than the offset",
       head,
       {206, "bytes 0-2999/3000", whole},
       "range starts at 0, not 1000",
       ErrorCode::Download,
       std::nullopt,
       head},
      {"206 without a total",
       head,
       {206, "bytes 1000-2999/*", tail},
       "bad Content-Range",
       ErrorCode::Download,
       std::nullopt,
       head},
      {"206 without Content-Range",
       head,
       {206, "", tail},
       "bad Content-Range",
       ErrorCode::Download,
       std::nullopt,
       head},
      {"206 that ends before its total",
       head,
       {206, "bytes 1000-1999/3000", tail.substr(0, 1000)},
       "2000 of 3000 bytes",
       ErrorCode::Download,
       std::nullopt,
       whole.substr(0, 2000),
       1000},
      {"206 whose total is above the cap",
       head,
       {206, "bytes 1000-2999/209715201", tail},
       "",
       ErrorCode::TooLarge,
       std::nullopt,
       head},
      {"416 confirming the partial file is whole",
       done_partial,
       {416, "bytes */1000", ""},
       std::nullopt,
       {},
       done_partial,
       std::nullopt,
       0},
      {"416 naming another size",
       head,
       {416, "bytes */999", ""},
       "HTTP 416",
       ErrorCode::Download,
       std::nullopt,
       std::nullopt},
      {"404", head, {404, "", "no such file"}, "HTTP 404", ErrorCode::Download, std::nullopt, head},
      {"200 without a length keeps the partial file",
       head,
       {200, "", whole, true},
       "no Content-Length",
       ErrorCode::Download,
       std::nullopt,
       head},
      {"200 with an HTML page",
       head,
       {200, "", "<html>" + std::string(400, ' ') + "</html>"},
       "",
       ErrorCode::NotMp3,
       std::nullopt,
       std::nullopt,
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the final file is removed here; the partial is rewritten next, so no case sees
    // another's leftovers.
    std::filesystem::remove(final_path);
    write_file(part, c.partial);
    set_answer(c.answer);
    ProgressRecorder progress;
    const auto before = server.requests();
    // The 7 passed here is what progress.done() must report after a success, and it must stay 0
    // after a failure.
    auto digest = fetch_surah_file(*client(), url, final_path, 7, JobLinks{&progress, nullptr, {}});
    // In every case here, fetch_surah_file makes a single request; repeating is left to
    // with_retries in the later tests.
    EXPECT_EQ(server.requests(), before + 1);
    // All partials are 1000 bytes long, so every case asks to resume from byte 1000.
    EXPECT_EQ(server.ranges().back(), "bytes=1000-");
    if (c.error) {
      ASSERT_FALSE(digest);
      // An empty expected text means the error message is the URL alone, with no ": " suffix.
      const std::string expected = c.error->empty() ? url : url + ": " + *c.error;
      EXPECT_EQ(digest.error().code(), c.code);
      EXPECT_EQ(digest.error().message(), expected);
      EXPECT_EQ(progress.surahs(), 0u);
      EXPECT_EQ(progress.done(), 0u);
    } else {
      ASSERT_TRUE(digest) << digest.error().detail();
      EXPECT_EQ(*digest, sha256_hex(*c.final_file));
      EXPECT_EQ(progress.surahs(), 1u);
      EXPECT_EQ(progress.done(), 7u);
      EXPECT_GE(progress.emits(), 1u);
    }
    EXPECT_EQ(read_file(final_path), c.final_file);
    EXPECT_EQ(read_file(part), c.partial_after);
    EXPECT_EQ(progress.bytes(), c.bytes);
  }
}

// With no partial file the request carries no Range header, which the server records as an empty
// string.
TEST_F(SurahFileTest, AFreshRequestSendsNoRange) {
  const std::string whole = audio(5000);
  set_answer({200, "", whole});
  auto digest = fetch_surah_file(*client(), url, final_path, 7, JobLinks{});
  ASSERT_TRUE(digest) << digest.error().detail();
  EXPECT_EQ(*digest, sha256_hex(whole));
  EXPECT_EQ(server.ranges(), std::vector<std::string>{""});
  EXPECT_EQ(read_file(final_path), whole);
}

// Chains two calls. The first gets 1000 of 3000 announced bytes and must fail as Network while
// keeping them in the partial file. The second must then ask for bytes=1000- and complete the file
// from a 206 answer.
TEST_F(SurahFileTest, ABrokenBodyIsALostConnectionAndTheNextAttemptResumes) {
  const std::string whole = audio(3000);
  set_answer({200, "", whole.substr(0, 1000), false, 3000});
  auto first = fetch_surah_file(*client(), url, final_path, 7, JobLinks{});
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code(), ErrorCode::Network);
  EXPECT_TRUE(first.error().message().starts_with(url + ": ")) << first.error().message();
  EXPECT_EQ(read_file(part), whole.substr(0, 1000));

  set_answer({206, "bytes 1000-2999/3000", whole.substr(1000)});
  auto second = fetch_surah_file(*client(), url, final_path, 7, JobLinks{});
  ASSERT_TRUE(second) << second.error().detail();
  EXPECT_EQ(*second, sha256_hex(whole));
  EXPECT_EQ(read_file(final_path), whole);
  EXPECT_EQ(server.ranges(), (std::vector<std::string>{"", "bytes=1000-"}));
}

// The server announces 300 MiB through Content-Length. The refusal must come from that header
// alone: no byte is counted, no file appears, and with_retries makes no second request and leaves
// the failure counter at 0.
TEST_F(SurahFileTest, AnAnnounced300MiBIsRefusedBeforeAnyByteAndNotRetried) {
  server.server().Get("/huge.mp3", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(300ull << 20, "audio/mpeg",
                             [](size_t, size_t length, httplib::DataSink& sink) {
                               const std::string chunk = audio(std::min<size_t>(length, 65536));
                               return sink.write(chunk.data(), chunk.size());
                             });
  });
  ProgressRecorder progress;
  std::atomic<std::uint64_t> failures{0};
  const JobLinks links{&progress, &failures, {}};
  const std::string huge = server.url("/huge.mp3");
  auto digest =
      with_retries(links, [&] { return fetch_surah_file(*client(), huge, final_path, 7, links); });
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), CoreError::coded(ErrorCode::TooLarge, huge));
  EXPECT_EQ(server.requests(), 1u);
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(progress.bytes(), 0u);
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_FALSE(std::filesystem::exists(final_path));
}

// One server and one counter serve both halves, so request counts are cumulative: 1 for the 404,
// then 4 more for the 503.
TEST_F(SurahFileTest, NotFoundIsNotRetriedButUnavailableIsRetriedThreeTimes) {
  std::atomic<std::uint64_t> failures{0};
  ProgressRecorder progress;
  const JobLinks links{&progress, &failures, {}};
  auto attempt = [&] { return fetch_surah_file(*client(), url, final_path, 7, links); };

  set_answer({404, "", "not found"});
  auto missing = with_retries(links, attempt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), CoreError::download(url + ": HTTP 404"));
  EXPECT_EQ(server.requests(), 1u);
  EXPECT_EQ(failures, 0u);

  set_answer({503, "", "busy"});
  const auto start = Clock::now();
  auto busy = with_retries(links, attempt);
  const auto took = Clock::now() - start;
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), CoreError::download(url + ": HTTP 503"));
  // One first attempt plus three retries.
  EXPECT_EQ(server.requests(), 1u + 4u);
  EXPECT_EQ(failures, 3u);
  // Back-off doubles from 800 ms, so the three waits add up to at least 800 + 1600 + 3200 = 5600
  // ms. The extra 2 s in the upper bound is slack for the requests themselves.
  EXPECT_GE(took, 800ms + 1600ms + 3200ms);
  EXPECT_LT(took, 800ms + 1600ms + 3200ms + 2s);
  EXPECT_TRUE(progress.waiting_log().empty());  // a busy server is no lost connection
}

// The 1000 ms read limit applies to gaps between data, not to the whole transfer. The trickle
// sends 3000 bytes as 15 pieces of 200, each after a 250 ms pause, so it lasts over 3 s yet never
// waits 1 s. The stall sends 1000 bytes and then pauses 4 s before closing.
TEST_F(SurahFileTest, AReadLimitSparesATricklingBodyAndCutsAStalledOne) {
  const std::string whole = audio(3000);
  // 200 bytes every 250 ms: 3.75 s in all, never 1 s without data.
  server.server().Get("/trickle.mp3", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        whole.size(), "audio/mpeg", [&](size_t offset, size_t length, httplib::DataSink& sink) {
          server.pause(250ms);
          return sink.write(whole.data() + offset, std::min<size_t>(length, 200));
        });
  });
  // 1000 bytes, then nothing for 4 s.
  server.server().Get("/stall.mp3", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(whole.size(), "audio/mpeg",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 1000) {
                                 server.pause(4s);
                                 return false;
                               }
                               return sink.write(whole.data(), 1000);
                             });
  });
  auto reading = client(TimeLimit::Read, 1000ms);

  const auto start = Clock::now();
  auto trickled = fetch_surah_file(*reading, server.url("/trickle.mp3"), final_path, 7, JobLinks{});
  ASSERT_TRUE(trickled) << trickled.error().detail();
  EXPECT_GE(Clock::now() - start, 3s);
  EXPECT_EQ(*trickled, sha256_hex(whole));

  const auto stalled_path = dir.path() / "002.mp3";
  const auto stall_start = Clock::now();
  auto stalled = fetch_surah_file(*reading, server.url("/stall.mp3"), stalled_path, 7, JobLinks{});
  const auto took = Clock::now() - stall_start;
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().code(), ErrorCode::Network);
  EXPECT_EQ(stalled.error().message(), server.url("/stall.mp3") + ": no data received for 1 s");
  // The limit must end the stalled fetch after about 1 s, well before the server's own 4 s pause
  // would.
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 2500ms);
  // The 1000 bytes received before the stall stay in the partial file beside 002.mp3, ready for a
  // later resume.
  EXPECT_EQ(read_file(partial_path(stalled_path)), whole.substr(0, 1000));
}

// A helper thread asks to stop 500 ms in, while the transfer waits after its first 1000 bytes. The
// fetch must return within 200 ms of that request and report DownloadStopped with an empty
// message. It must also keep those 1000 bytes in the partial file.
TEST_F(SurahFileTest, AStopDuringATransferEndsItAtOnceAndKeepsThePartialFile) {
  const std::string whole = audio(100'000);
  // 1000 bytes, then silence: the stop has to wake the waiting transfer itself.
  server.server().Get("/long.mp3", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(whole.size(), "audio/mpeg",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 1000) {
                                 server.pause(5s);
                                 return false;
                               }
                               return sink.write(whole.data(), 1000);
                             });
  });
  std::stop_source stop;
  Clock::time_point asked;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(500ms);
    asked = Clock::now();
    stop.request_stop();
  });
  ProgressRecorder progress;
  auto digest = fetch_surah_file(*client(), server.url("/long.mp3"), final_path, 7,
                                 JobLinks{&progress, nullptr, stop.get_token()});
  const auto returned = Clock::now();
  // Joining before the checks makes the stopper's write to `asked` visible to this thread.
  stopper.join();
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), CoreError::coded(ErrorCode::DownloadStopped, ""));
  EXPECT_LT(returned - asked, 200ms);
  EXPECT_FALSE(std::filesystem::exists(final_path));
  EXPECT_EQ(read_file(part), whole.substr(0, 1000));
  EXPECT_EQ(progress.bytes(), 1000u);
}

}  // namespace
}  // namespace lumara
