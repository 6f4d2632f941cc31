// Fetching into memory and per-ayah files, against a real server on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "http/fetch.h"
#include "loopback_server.h"
#include "progress_recorder.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::ProgressRecorder;
using testing::ScratchDir;

// Bytes that pass for MP3 audio: an ID3 tag's start, then a pattern.
std::string audio(size_t size) {
  // Each byte depends only on its position (index mod 26 from 'a'), so audio(n) is a prefix of
  // audio(m) when n is below m; sizes under 3 cut the tag itself.
  std::string bytes = "ID3";
  while (bytes.size() < size) bytes.push_back(static_cast<char>('a' + bytes.size() % 26));
  bytes.resize(size);
  return bytes;
}

// A path that cannot be opened yields an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Throws when the client cannot be made, so tests can use the result directly; the default is a
// total limit of 30 s per request.
std::shared_ptr<HttpClient> client(TimeLimit kind = TimeLimit::Total,
                                   std::chrono::milliseconds limit = 30s) {
  auto made = HttpClient::make(kind, limit);
  if (!made) throw std::runtime_error(made.error().detail());
  return *made;
}

TEST(LooksLikeMp3, KnowsTheTagAndTheFrameSync) {
  // The cases fit two accepted starts: the three bytes ID3 in that case, or 0xFF followed by a
  // byte whose top three bits are set (0xFB and 0xE0 pass, 0xDF does not). A lone 0xFF, an empty
  // string, or either start after a leading NUL is refused.
  const std::pair<std::string, bool> cases[] = {
      {"ID3\x04", true},
      {"ID3", true},
      {"\xFF\xFB\x90", true},
      {"\xFF\xE0", true},
      {"\xFF\xDF", false},
      {"\xFF", false},
      {"id3", false},
      {"<!DOCTYPE html>", false},
      {"", false},
      {std::string("\0ID3", 4), false},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(looks_like_mp3(bytes), expected) << bytes;
}

TEST(PartialPath, ReplacesTheExtensionInTheSameFolder) {
  // The partial file sits beside the final one, with .part in place of .mp3.
  EXPECT_EQ(partial_path("/r/abc/001.mp3"), std::filesystem::path("/r/abc/001.part"));
  EXPECT_EQ(partial_path("/r/abc/001002.mp3"), std::filesystem::path("/r/abc/001002.part"));
}

// Each test gets its own loopback server and scratch directory.
class FetchTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  ScratchDir dir;
};

TEST_F(FetchTest, FetchLimitedReturnsTheBodyAndIdentifiesItself) {
  server.server().Get("/index.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":1})", "application/json");
  });
  auto body = fetch_limited(*client(), server.url("/index.json"), kIndexCap);
  ASSERT_TRUE(body) << body.error().detail();
  EXPECT_EQ(*body, R"({"version":1})");
  EXPECT_EQ(server.user_agents(), std::vector<std::string>{std::string(kUserAgent)});
  EXPECT_EQ(server.accepts(), std::vector<std::string>{"*/*"});
}

TEST_F(FetchTest, FetchLimitedFailuresCarryTheirCodesAndDetails) {
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  server.server().Get("/busy",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  // Announces its length: refused before the body is read.
  server.server().Get("/announced", [](const httplib::Request&, httplib::Response& res) {
    // One byte over the cap, with a known Content-Length.
    res.set_content(std::string(kIndexCap + 1, 'x'), "application/json");
  });
  // No announced length: refused once the received bytes pass the cap.
  server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    // Sends 4096-byte chunks until the total first exceeds the cap, then ends, so the stream
    // overshoots the cap by at most one chunk.
    res.set_chunked_content_provider("application/json",
                                     [sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                       if (sent > kIndexCap) return false;
                                       std::string chunk(4096, 'x');
                                       sent += chunk.size();
                                       return sink.write(chunk.data(), chunk.size());
                                     });
  });
  server.server().Get("/exact", [](const httplib::Request&, httplib::Response& res) {
    // A body exactly the cap long is accepted, so the cap is inclusive.
    res.set_content(std::string(kIndexCap, 'x'), "application/json");
  });
  // Port 1 on loopback is expected to have no listener, so connecting fails.
  const std::string refused = "http://127.0.0.1:1/index.json";
  struct Case {
    std::string url;
    std::optional<CoreError> error;
  };
  // 404 and 503 become download errors carrying the URL and the status. Oversize bodies become
  // TooLarge carrying only the URL, whether the size was announced or counted.
  const Case cases[] = {
      {server.url("/missing"), CoreError::download(server.url("/missing") + ": HTTP 404")},
      {server.url("/busy"), CoreError::download(server.url("/busy") + ": HTTP 503")},
      {server.url("/announced"), CoreError::coded(ErrorCode::TooLarge, server.url("/announced"))},
      {server.url("/chunked"), CoreError::coded(ErrorCode::TooLarge, server.url("/chunked"))},
      {server.url("/exact"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto body = fetch_limited(*client(), c.url, kIndexCap);
    if (c.error) {
      ASSERT_FALSE(body) << c.url;
      EXPECT_EQ(body.error(), *c.error);
    } else {
      ASSERT_TRUE(body) << body.error().detail();
      EXPECT_EQ(body->size(), kIndexCap);
    }
  }
  auto unreachable = fetch_limited(*client(), refused, kIndexCap);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().code(), ErrorCode::Network);
  // The network error starts with the URL and a colon, followed by a non-empty reason from the
  // transport.
  EXPECT_TRUE(unreachable.error().message().starts_with(refused + ": "))
      << unreachable.error().message();
  EXPECT_GT(unreachable.error().message().size(), refused.size() + 2);
}

TEST_F(FetchTest, RedirectsAreFollowedAndOnlyTheFinalBodyIsKept) {
  // The redirect has a body of its own; only the target's "[]" may come back.
  server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/index.json");
    res.set_content("moved elsewhere", "text/plain");
  });
  server.server().Get("/index.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[]", "application/json");
  });
  auto body = fetch_limited(*client(), server.url("/moved"), kIndexCap);
  ASSERT_TRUE(body) << body.error().detail();
  EXPECT_EQ(*body, "[]");
}

TEST_F(FetchTest, OneClientServesManyThreadsAndReusesItsConnections) {
  // Any /N.mp3 answers with audio of 1000 + N bytes, so each path has a distinct size and content.
  server.server().Get(R"(/(\d+)\.mp3)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(audio(1000 + std::stoul(req.matches[1].str())), "audio/mpeg");
  });
  auto shared = client();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(fetch_limited(*shared, server.url("/1.mp3"), kAyahFileCap));
  }
  // All three sequential requests came from one client port, so the client kept the connection
  // alive instead of reconnecting.
  const auto ports = server.remote_ports();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[1], ports[0]);
  EXPECT_EQ(ports[2], ports[0]);

  std::atomic<int> good{0};
  {
    std::vector<std::jthread> lanes;
    // Six threads each fetch 15 files through the same client. n = lane * 100 + i stays unique
    // because i is below 15, so each file and body size differ.
    for (int lane = 0; lane < 6; ++lane) {
      lanes.emplace_back([&, lane] {
        for (int i = 0; i < 15; ++i) {
          const int n = lane * 100 + i;
          const auto path = dir.path() / (std::to_string(n) + ".mp3");
          auto done = fetch_ayah_file(*shared, server.url("/" + std::to_string(n) + ".mp3"), path,
                                      JobLinks{});
          // A fetch counts only when the file on disk matches its own body, so answers crossed
          // between threads would show.
          if (done && read_file(path) == audio(1000 + n)) ++good;
        }
      });
    }
  }
  // The lanes joined when their scope closed, so all 90 fetches are finished here.
  EXPECT_EQ(good, 6 * 15);
}

TEST_F(FetchTest, ATotalLimitCutsARequestThatTakesTooLongInAll) {
  // Keeps sending, 100 bytes every 200 ms, for 3 s: never idle, but over 1 s in all.
  server.server().Get("/slow.mp3", [this](const httplib::Request&, httplib::Response& res) {
    // A declared length of 1500 at 100 bytes per 200 ms pause makes 15 chunks, about 3 s.
    res.set_content_provider(1500, "audio/mpeg",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               // pause returns early once the server is stopping, so teardown is
                               // not held for the full 3 s.
                               server.pause(200ms);
                               // The slice matches what audio(1500) holds at that offset, since
                               // the pattern depends only on position; offset 300 sends bytes 300
                               // to 399.
                               const std::string chunk = audio(offset + 100).substr(offset);
                               return sink.write(chunk.data(), chunk.size());
                             });
  });
  const auto start = std::chrono::steady_clock::now();
  auto body =
      fetch_limited(*client(TimeLimit::Total, 1000ms), server.url("/slow.mp3"), kAyahFileCap);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().code(), ErrorCode::Network);
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 2500ms);
}

// An ayah answered with `body`; the file appears only when it is MP3 audio.
TEST_F(FetchTest, AyahFilesAreCheckedWrittenWholeAndReported) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
  };
  // The cases pin these rules: a tagged body of 128 bytes is refused as not MP3 while 129 bytes is
  // accepted, 302 bytes opening with frame sync pass, and an HTML page fails.
  const Case cases[] = {
      {"128 bytes with a tag", audio(128), false},
      {"129 bytes with a tag", audio(129), true},
      {"frame sync", "\xFF\xFB" + std::string(300, '\x11'), true},
      {"an HTML page", "<!DOCTYPE html><html><body>" + std::string(300, ' ') + "</body></html>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server per case, so the handler can capture this case's body by reference and is gone
    // before the next case.
    LoopbackServer one;
    one.server().Get("/a.mp3", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(c.body, "audio/mpeg");
    });
    const auto final_path = dir.path() / "001001.mp3";
    // The same file name is reused across cases; removing it keeps an earlier success from hiding
    // a refusal.
    std::filesystem::remove(final_path);
    ProgressRecorder progress;
    auto done =
        fetch_ayah_file(*client(), one.url("/a.mp3"), final_path, JobLinks{&progress, nullptr, {}});
    // Whether the body is accepted or refused, the partial file never stays behind.
    EXPECT_FALSE(std::filesystem::exists(partial_path(final_path)));
    if (c.ok) {
      ASSERT_TRUE(done) << done.error().detail();
      EXPECT_EQ(read_file(final_path), c.body);
      // One file counts its full size in bytes, one finished ayah and a single progress emit.
      EXPECT_EQ(progress.bytes(), c.body.size());
      EXPECT_EQ(progress.done(), 1u);
      EXPECT_EQ(progress.emits(), 1u);
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), CoreError::coded(ErrorCode::NotMp3, one.url("/a.mp3")));
      EXPECT_FALSE(std::filesystem::exists(final_path));
      // A refused body adds no bytes to progress even though it was received.
      EXPECT_EQ(progress.bytes(), 0u);
      EXPECT_EQ(progress.done(), 0u);
    }
  }
}

TEST_F(FetchTest, UnderTheRetryPolicyOnlyTheTransferOfAnAyahIsRepeated) {
  std::atomic<int> calls{0};
  // 400 bytes, above the 128 at which a tagged body is refused.
  const std::string good = audio(400);
  // First a busy server, then the file.
  server.server().Get("/busy-once.mp3", [&](const httplib::Request&, httplib::Response& res) {
    // calls++ == 0 holds only for the first request, which gets the 503.
    if (calls++ == 0) {
      res.status = 503;
      return;
    }
    res.set_content(good, "audio/mpeg");
  });
  server.server().Get("/page.mp3", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>" + std::string(400, ' ') + "</html>", "text/html");
  });
  std::atomic<std::uint64_t> failures{0};
  ProgressRecorder progress;
  // Both fetches below share one recorder and one failure counter, so the counts carry over.
  const JobLinks links{&progress, &failures, {}};

  auto fetched = fetch_ayah_file_with_retries(*client(), server.url("/busy-once.mp3"),
                                              dir.path() / "001001.mp3", links);
  ASSERT_TRUE(fetched) << fetched.error().detail();
  // Two requests: the 503 was retried once and counted as one failure.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(failures, 1u);
  EXPECT_EQ(read_file(dir.path() / "001001.mp3"), good);
  EXPECT_EQ(progress.done(), 1u);

  // The request count so far, to show the HTML page is asked for exactly once.
  const auto before = server.requests();
  auto page = fetch_ayah_file_with_retries(*client(), server.url("/page.mp3"),
                                           dir.path() / "001002.mp3", links);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), CoreError::coded(ErrorCode::NotMp3, server.url("/page.mp3")));
  // Although decide_retry retries not_mp3, the page is fetched only once and the failure counter
  // stays at 1, so the MP3 check lies outside the repeated transfer.
  EXPECT_EQ(server.requests(), before + 1);
  EXPECT_EQ(failures, 1u);
}

TEST_F(FetchTest, AStopDuringAnAyahWriteLeavesNoFile) {
  // 1 MiB (1 << 20 bytes); the reader below takes 524288 of them before asking to stop.
  const std::string body = audio(1 << 20);
  server.server().Get("/a.mp3", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "audio/mpeg");
  });
  const auto final_path = dir.path() / "002001.mp3";
  // The partial file is a pipe, so that the write waits for the reader below: the stop
  // comes while the body is half written.
  const auto part = partial_path(final_path);
  // A named pipe at the partial path; the test stops if one cannot be made.
  ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
  std::stop_source stop;
  std::jthread reader([&] {
    // Opening the pipe for reading waits until the fetch opens it for writing.
    std::ifstream in(part, std::ios::binary);
    std::string half(body.size() / 2, '\0');
    in.read(half.data(), static_cast<std::streamsize>(half.size()));
    // The stop arrives once half the body has passed through the pipe, while the writer still has
    // data to send.
    stop.request_stop();
    // Draining the rest lets a writer still blocked on the pipe go on, so it can see the stop and
    // this thread can end.
    std::string rest((std::istreambuf_iterator<char>(in)), {});
  });
  ProgressRecorder progress;
  auto done = fetch_ayah_file(*client(), server.url("/a.mp3"), final_path,
                              JobLinks{&progress, nullptr, stop.get_token()});
  reader.join();
  ASSERT_FALSE(done);
  // An interrupted write carries an empty message, not the URL.
  EXPECT_EQ(done.error(), CoreError::coded(ErrorCode::WriteInterrupted, ""));
  EXPECT_FALSE(std::filesystem::exists(final_path));
  // symlink_status looks at the entry itself, so this checks that the pipe was removed, not only
  // that no regular file is there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
  // No finished ayah is counted for the cut write.
  EXPECT_EQ(progress.done(), 0u);
}

TEST_F(FetchTest, AnAyahWriteFailureIsAnIoError) {
  server.server().Get("/a.mp3", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(audio(500), "audio/mpeg");
  });
  // The folder "missing" is never created, so the partial file cannot be opened there.
  auto done = fetch_ayah_file(*client(), server.url("/a.mp3"), dir.path() / "missing" / "1.mp3",
                              JobLinks{});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code(), ErrorCode::Io);
  // The message names the partial path, the file actually being written.
  EXPECT_NE(done.error().message().find("missing/1.part"), std::string::npos)
      << done.error().message();
}

}  // namespace
}  // namespace lumara
