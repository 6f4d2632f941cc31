// lumara-testhost: the loopback stand-in for the recitation hosts, the timing service
// and the timing index, for people and for the window's end-to-end tests. It prints its
// address on the first line of its output and serves until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "stand_in.h"

namespace {

using lumara::testhost::Options;

constexpr std::string_view kUsage = R"(Usage: lumara-testhost [--port N] [options]

Serves a generated recitation for every reciter of the catalogue on 127.0.0.1 only,
under the same paths as the real services:
  /quran/audio/{bitrate}/{edition}/{global ayah}.mp3    per-ayah files
  /audio/{path}/{surah:3}.mp3                            per-surah files (Range served)
  /api/v3/ayat_timing?surah=N&read=R                    timing lists
  /index/index.json, /index/{name}                      timing index (404: none set)
Prints its address (http://127.0.0.1:PORT) on the first line, then serves until
interrupted. Point the program at it with
  QURAN_DEBUG=1 LUMARA_SERVICES=http://127.0.0.1:PORT lumara

Options:
  --port N               port to listen on (0, the default: any free port)
  --host ADDR            only 127.0.0.1 is accepted
  --cache DIR            keep the generated MP3s here (default: a temporary folder)
  --ayah-length MS       length of each ayah's tone in milliseconds (default 1200)
  --bitrate KBPS         bitrate of the generated MP3s: 56, 64, 80, 96, 112, 128,
                         144 or 160 (default 64)
  --max-requests N       stop after answering this many requests (default 100000)
  --lifetime SECONDS     stop after this long (default 3600)
Faults:
  --latency MS           wait before every answer
  --bandwidth BYTES      send at most this many bytes per second per response
  --fail-503 N           the first N audio requests answer 503
  --not-found            audio requests answer 404
  --down                 close every connection without an answer
  --drop-after BYTES     close per-surah bodies after this many bytes ...
  --drops N              ... for this many bodies (default 1)
  --wrong-content-range  206 answers name another start than the one asked for
  --refuse-range         ranged requests answer 416 with a wrong Content-Range
  --short-body           bodies end at half the length they announce
  --html                 audio requests answer an HTML page
  --timing-out-of-order  timing lists come as ayat 1, 3, 2, 4, ...
  --timing-empty         timing lists are empty
  --help                 show this text
)";

std::optional<unsigned long long> number(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

int usage_error(const std::string& message) {
  std::cerr << "lumara-testhost: " << message << "\nTry lumara-testhost --help.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::optional<unsigned> drops;
  std::uint64_t max_requests = 100'000;
  std::chrono::seconds lifetime{3600};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](unsigned long long max) -> std::optional<unsigned long long> {
      if (i + 1 >= argc) return std::nullopt;
      auto parsed = number(argv[++i]);
      if (!parsed || *parsed > max) return std::nullopt;
      return parsed;
    };
    auto bad = [&] { return usage_error(std::string(arg) + " needs a number in range"); };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--host") {
      if (i + 1 >= argc) return usage_error("--host needs an address");
      const std::string_view host = argv[++i];
      if (host != "127.0.0.1") {
        return usage_error("refusing to listen on " + std::string(host) +
                           ": the stand-in listens on 127.0.0.1 only");
      }
    } else if (arg == "--cache") {
      if (i + 1 >= argc) return usage_error("--cache needs a folder");
      options.cache = argv[++i];
    } else if (arg == "--port") {
      auto v = value(65535);
      if (!v) return bad();
      options.port = static_cast<std::uint16_t>(*v);
    } else if (arg == "--ayah-length") {
      auto v = value(600'000);
      if (!v || *v == 0) return bad();
      options.ayah_length = std::chrono::milliseconds(*v);
    } else if (arg == "--bitrate") {
      auto v = value(160);
      if (!v) return bad();
      options.bitrate = static_cast<unsigned>(*v);
    } else if (arg == "--max-requests") {
      auto v = value(std::numeric_limits<std::uint32_t>::max());
      if (!v || *v == 0) return bad();
      max_requests = *v;
    } else if (arg == "--lifetime") {
      auto v = value(86'400);
      if (!v || *v == 0) return bad();
      lifetime = std::chrono::seconds(*v);
    } else if (arg == "--latency") {
      auto v = value(3'600'000);
      if (!v) return bad();
      options.faults.latency = std::chrono::milliseconds(*v);
    } else if (arg == "--bandwidth") {
      auto v = value(std::numeric_limits<std::uint32_t>::max());
      if (!v) return bad();
      options.faults.bandwidth = *v;
    } else if (arg == "--fail-503") {
      auto v = value(std::numeric_limits<unsigned>::max());
      if (!v) return bad();
      options.faults.fail_503 = static_cast<unsigned>(*v);
    } else if (arg == "--drop-after") {
      auto v = value(std::numeric_limits<std::uint32_t>::max());
      if (!v) return bad();
      options.faults.drop_after = *v;
    } else if (arg == "--drops") {
      auto v = value(std::numeric_limits<unsigned>::max());
      if (!v) return bad();
      drops = static_cast<unsigned>(*v);
    } else if (arg == "--not-found") {
      options.faults.not_found = true;
    } else if (arg == "--down") {
      options.faults.down = true;
    } else if (arg == "--wrong-content-range") {
      options.faults.wrong_content_range = true;
    } else if (arg == "--refuse-range") {
      options.faults.refuse_range = true;
    } else if (arg == "--short-body") {
      options.faults.short_body = true;
    } else if (arg == "--html") {
      options.faults.html = true;
    } else if (arg == "--timing-out-of-order") {
      options.faults.timing_out_of_order = true;
    } else if (arg == "--timing-empty") {
      options.faults.timing_empty = true;
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  options.faults.drops = drops.value_or(options.faults.drop_after > 0 ? 1 : 0);

  // The server's threads inherit the blocked signals; this thread waits for them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    lumara::testhost::StandIn stand_in(options);
    std::cout << stand_in.url() << std::endl;
    // A stand-in left behind by a failed test ends by itself: after its lifetime or
    // its share of requests, whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + lifetime;
    const timespec tick{0, 200'000'000};
    const char* why = "interrupted";
    while (sigtimedwait(&signals, nullptr, &tick) < 0) {
      if (stand_in.requests() >= max_requests) {
        why = "request limit reached";
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        why = "lifetime over";
        break;
      }
    }
    std::cerr << "lumara-testhost: stopping, " << why << " (" << stand_in.requests()
              << " requests served)\n";
  } catch (const std::exception& e) {
    std::cerr << "lumara-testhost: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
