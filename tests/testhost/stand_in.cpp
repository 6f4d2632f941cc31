#include "stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "audio/catalogue.h"
#include "tones.h"

namespace lumara::testhost {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The only address bound, and the host that url() names.
constexpr const char* kLoopback = "127.0.0.1";
// Each connection holds one pool thread for its whole keep-alive life, so this many connections
// are served at once.
constexpr std::size_t kThreads = 16;
// Bounds every poll in ConnectionStream as well as httplib's own read and write timeouts; a peer
// silent this long makes a read or write return -1.
constexpr std::chrono::seconds kIoTimeout{5};
// next_request polls in steps this long, so a stop is noticed within about 100 ms even on an idle
// connection.
constexpr std::chrono::milliseconds kPollStep{100};
// The most that one call of a content provider writes.
constexpr std::size_t kChunk = 64 * 1024;
// The tone version in the cached names: bump it when the synthesis changes.
constexpr const char* kToneVersion = "v1";

// The connection that the current server thread is answering.
struct Connection {
  // The accepted socket, closed by process_and_close_socket.
  int sock = -1;
  bool muted = false;  // nothing more is written: the connection closes unanswered
};
// Set by process_and_close_socket for its own thread, so that the pre-routing handler, running on
// that thread, can mute the connection it answers; null between connections.
thread_local Connection* t_connection = nullptr;

// Retries poll with the full timeout when a signal interrupts it; true only when an event is
// reported, false on timeout or any other poll error.
bool wait_for(int sock, short events, std::chrono::milliseconds timeout) {
  pollfd fd{sock, events, 0};
  for (;;) {
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// Leaves `ip` and `port` untouched when the lookup fails or the address is not IPv4.
void address_of(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t length = sizeof(addr);
  auto* generic = reinterpret_cast<sockaddr*>(&addr);
  if ((peer ? ::getpeername(sock, generic, &length) : ::getsockname(sock, generic, &length)) != 0 ||
      addr.ss_family != AF_INET) {
    return;
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&addr);
  std::array<char, INET_ADDRSTRLEN> text{};
  if (::inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size())) ip = text.data();
  port = ntohs(v4->sin_port);
}

// A plain socket stream whose writes can be cut off, so that a request can be left
// without any answer.
class ConnectionStream final : public httplib::Stream {
 public:
  explicit ConnectionStream(Connection& connection) : c_(connection) {}
  bool is_readable() const override { return wait_for(c_.sock, POLLIN, kIoTimeout); }
  // Once muted, every write fails with -1, so nothing more reaches the peer and httplib gives up
  // on the response.
  bool is_writable() const override { return !c_.muted && wait_for(c_.sock, POLLOUT, kIoTimeout); }
  // Waits up to kIoTimeout for data, then returns what recv gives: 0 when the peer has closed, -1
  // on error or timeout.
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    for (;;) {
      const ssize_t n = ::recv(c_.sock, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
      // would end the process.
      const ssize_t n = ::send(c_.sock, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(c_.sock, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(c_.sock, false, ip, port);
  }
  socket_t socket() const override { return c_.sock; }

 private:
  Connection& c_;
};

// httplib's server with its own connection loop: each connection is answered on one
// pool thread through ConnectionStream, and ends when the server stops.
class LoopbackServer final : public httplib::Server {
 public:
  // Set by Impl's destructor so idle connections stop waiting for a next request.
  std::atomic<bool> stopping{false};
  // Passed to process_request, which calls it on each parsed request before routing.
  std::function<void(httplib::Request&)> setup;

 private:
  // Answers up to keep_alive_max_count_ requests on one connection; the last allowed one is
  // flagged as closing, and a closed or muted connection ends the loop early.
  bool process_and_close_socket(socket_t sock) override {
    Connection connection{sock};
    t_connection = &connection;
    ConnectionStream stream(connection);
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!next_request(sock)) break;
      bool closed = false;
      if (!process_request(stream, left == 1, closed, setup)) break;
      if (closed || connection.muted) break;
    }
    // Cleared before the socket is closed, so no later handler on this thread sees a connection
    // that no longer exists.
    t_connection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  // Waits, up to the keep-alive time, for the next request on a connection.
  bool next_request(int sock) {
    // Ends on the keep-alive deadline, on stopping, or once stop() has closed the listening
    // socket.
    const auto deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (!stopping && svr_sock_ != INVALID_SOCKET && Clock::now() < deadline) {
      if (wait_for(sock, POLLIN, kPollStep)) return true;
    }
    return false;
  }
};

// "bytes=N-" or "bytes=N-M": the first and last byte asked for (last: none).
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> parse_range(
    std::string_view value) {
  // "bytes=100-199" gives (100, 199) and "bytes=100-" gives (100, none); a suffix range
  // "bytes=-500", a reversed "bytes=5-3" and a list "bytes=0-1,5-6" (from_chars stops at the
  // comma) give nothing.
  constexpr std::string_view prefix = "bytes=";
  if (!value.starts_with(prefix)) return std::nullopt;
  value.remove_prefix(prefix.size());
  const auto dash = value.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  std::uint64_t first = 0;
  const auto head = value.substr(0, dash);
  if (auto [p, ec] = std::from_chars(head.data(), head.data() + head.size(), first);
      ec != std::errc{} || p != head.data() + head.size()) {
    return std::nullopt;
  }
  const auto tail = value.substr(dash + 1);
  if (tail.empty()) return std::pair{first, std::optional<std::uint64_t>{}};
  std::uint64_t last = 0;
  if (auto [p, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), last);
      ec != std::errc{} || p != tail.data() + tail.size() || last < first) {
    return std::nullopt;
  }
  return std::pair{first, std::optional<std::uint64_t>{last}};
}

// Digits only, no leading zero unless `fixed_width` says how many digits there are.
std::optional<unsigned> parse_number(std::string_view text, std::size_t fixed_width = 0) {
  // At most 9 digits, so the value fits an unsigned. "0" and "17" pass; "017" fails unless
  // fixed_width is 3, and with fixed_width 3 "2" fails while "002" gives 2.
  if (text.empty() || text.size() > 9) return std::nullopt;
  if (fixed_width ? text.size() != fixed_width : (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  unsigned value = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
  return value;
}

// The body answered with status 200 under the html fault.
constexpr std::string_view kHtmlPage =
    "<!doctype html>\n<html><head><title>Service unavailable</title></head>\n"
    "<body><h1>We&#39;ll be back soon</h1><p>The page you asked for is not available "
    "right now.</p></body></html>\n";

}  // namespace

// The server's state; handlers run on pool threads, so everything they share is guarded by one of
// the mutexes below.
struct StandIn::Impl {
  Options options;
  fs::path cache;
  bool own_cache = false;
  // Computed by ayah_samples from the ayah length in the constructor.
  std::uint64_t samples = 0;  // of one ayah's tone
  // Ayat per surah, indexed by surah minus one.
  std::span<const std::uint16_t> counts;
  // With 7 ayat in surah 1 this starts {1, 8, ...}; the per-ayah route searches it to turn a
  // global number back into surah and ayah.
  std::vector<std::uint32_t> first_global;  // global number of each surah's first ayah
  // Shared pointers, so that a paced response keeps its bytes alive while it is sent.
  std::array<std::shared_ptr<const std::string>, 2> ayah_tones;  // odd, even ayat

  // A per-surah lock lets two requests for one surah make it only once while different surahs are
  // made in parallel; files_mutex only guards the array itself.
  mutable std::array<std::mutex, 114> making;  // one per surah file while it is made
  mutable std::mutex files_mutex;
  mutable std::array<std::shared_ptr<const std::string>, 114> surah_files;

  mutable std::mutex mutex;  // faults, counters, index documents
  Faults faults;
  // Every request path in order of arrival, including those answered 404; requests() counts them.
  std::vector<std::string> paths;
  std::vector<std::string> ranges;
  // Until set_index runs, the index route answers 404.
  std::optional<std::string> index;
  // std::less<> lets find take any string-like key.
  std::map<std::string, std::string, std::less<>> overrides;

  std::mutex stop_mutex;
  std::condition_variable stop_cv;
  bool stopping = false;

  LoopbackServer server;
  std::uint16_t port = 0;
  std::thread listener;
  // Set when listen_after_bind returns, so the constructor stops waiting even if the loop ended
  // without running.
  std::atomic<bool> listener_ended{false};

  explicit Impl(Options o);
  ~Impl();
  void routes();

  // Ayah length 1200 and bitrate 64 give "lumara-tone-v1-surah-002-1200ms-64k.mp3" for surah 2, so
  // different settings sharing one cache folder keep apart.
  std::string tone_name(const std::string& what) const {
    return std::string("lumara-tone-") + kToneVersion + "-" + what + "-" +
           std::to_string(options.ayah_length.count()) + "ms-" + std::to_string(options.bitrate) +
           "k.mp3";
  }
  std::shared_ptr<const std::string> surah_bytes(std::uint16_t surah) const;

  void remove_own_cache() const {
    if (!own_cache) return;
    std::error_code ignored;
    fs::remove_all(cache, ignored);
  }

  // Waits `duration` unless the stand-in stops first; false when it stops.
  bool pause(Clock::duration duration) {
    std::unique_lock lock(stop_mutex);
    return !stop_cv.wait_for(lock, duration, [&] { return stopping; });
  }

  // Takes the audio faults that answer instead of the file: true when `res` is answered.
  bool audio_fault(httplib::Response& res) {
    std::lock_guard lock(mutex);
    if (faults.fail_503 > 0) {
      --faults.fail_503;
      res.status = 503;
      res.set_content("Service Unavailable\n", "text/plain");
      return true;
    }
    if (faults.not_found) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain");
      return true;
    }
    if (faults.html) {
      res.status = 200;
      res.set_content(std::string(kHtmlPage), "text/html; charset=utf-8");
      return true;
    }
    return false;
  }

  // Answers bytes [first, first + length) of `bytes`, announcing `length`, paced by the
  // bandwidth cap and cut after `cut_after` bytes (the connection then closes).
  void send_bytes(httplib::Response& res, std::shared_ptr<const std::string> bytes,
                  std::size_t first, std::size_t length, std::size_t cut_after, const char* type) {
    // An empty body is set directly; a content provider is not used for zero bytes.
    if (length == 0) {
      res.set_content("", type);
      return;
    }
    // The bandwidth is read once, so a change to the faults does not affect a response already
    // under way.
    std::uint64_t bandwidth = 0;
    {
      std::lock_guard lock(mutex);
      bandwidth = faults.bandwidth;
    }
    // The pacing counts from when the response is set up, not from the first byte written.
    const auto start = Clock::now();
    res.set_content_provider(
        length, type,
        [this, bytes, first, cut_after, bandwidth, start](std::size_t offset, std::size_t left,
                                                          httplib::DataSink& sink) {
          // Returning false ends the body before the announced length, so the peer sees a short
          // body on a connection that then closes.
          if (offset >= cut_after) return false;
          std::size_t chunk = std::min({left, cut_after - offset, kChunk});
          if (bandwidth > 0) {
            // At most a twentieth of the rate per write; at 10000 bytes/s chunks are 500 bytes,
            // and the byte at offset 5000 leaves no earlier than 0.5 s after start.
            chunk = std::min<std::size_t>(chunk, std::max<std::uint64_t>(1, bandwidth / 20));
            // Each byte leaves no earlier than its place in the paced stream.
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(offset) / static_cast<double>(bandwidth)));
            // A stop during the wait abandons the body instead of holding the pool thread.
            if (due > Clock::now() && !pause(due - Clock::now())) return false;
          }
          return sink.write(bytes->data() + first + offset, chunk);
        });
  }
};

StandIn::Impl::Impl(Options o) : options(std::move(o)) {
  if (options.ayah_length.count() < 1) throw std::runtime_error("the ayah length must be positive");
  if (!valid_bitrate(options.bitrate)) {
    throw std::runtime_error("bitrate " + std::to_string(options.bitrate) +
                             " kbit/s: use 56, 64, 80, 96, 112, 128, 144 or 160");
  }
  faults = options.faults;
  auto ayah_counts = surah_ayah_counts();
  if (!ayah_counts) throw std::runtime_error("no surah table: " + ayah_counts.error().detail());
  counts = *ayah_counts;
  // Running sum of the counts: with counts {7, 286, ...} this yields {1, 8, 294, ...}.
  std::uint32_t next = 1;
  for (auto count : counts) {
    first_global.push_back(next);
    next += count;
  }
  samples = ayah_samples(static_cast<std::uint64_t>(options.ayah_length.count()));

  cache = options.cache;
  // Without a cache folder a temporary one is made and removed with the server; a given folder is
  // kept.
  if (cache.empty()) {
    std::string pattern = (fs::temp_directory_path() / "lumara-testhost-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    cache = pattern;
    own_cache = true;
  }
  // A throwing constructor never runs ~Impl, so a temporary folder is removed here before the
  // error goes on.
  try {
    for (unsigned parity = 0; parity < 2; ++parity) {
      const unsigned hz = parity == 0 ? kOddAyahHz : kEvenAyahHz;
      ayah_tones[parity] = std::make_shared<const std::string>(
          tone_mp3(cache, tone_name("ayah-" + std::to_string(hz) + "hz"),
                   {samples, options.bitrate, {hz}, ""}));
    }
  } catch (...) {
    remove_own_cache();
    throw;
  }

  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_read_timeout(kIoTimeout);
  server.set_write_timeout(kIoTimeout);
  server.set_keep_alive_max_count(100);
  // Request bodies above 64 KiB are refused.
  server.set_payload_max_length(64 * 1024);
  // Routes are installed before binding, so no request can arrive before they exist.
  routes();

  int bound = -1;
  if (options.port == 0) {
    bound = server.bind_to_any_port(kLoopback);
  } else if (server.bind_to_port(kLoopback, options.port)) {
    bound = options.port;
  }
  // A port of 0 or less counts as failure in both binding paths.
  if (bound <= 0) {
    remove_own_cache();
    throw std::runtime_error("cannot listen on " + std::string(kLoopback) + ":" +
                             std::to_string(options.port));
  }
  port = static_cast<std::uint16_t>(bound);
  // The listener runs on its own thread; the constructor returns while it serves.
  listener = std::thread([this] {
    server.listen_after_bind();
    listener_ended = true;
  });
  // stop() only takes effect once the loop runs.
  while (!server.is_running() && !listener_ended) {
    // Polled every millisecond until the loop reports running or has already ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Order matters: stopping and notify first wake paced sends and latency pauses, freeing their pool
// threads; then idle connections see server.stopping, stop() closes the listening socket, and the
// join waits for the loop to end.
StandIn::Impl::~Impl() {
  {
    std::lock_guard lock(stop_mutex);
    stopping = true;
  }
  stop_cv.notify_all();
  server.stopping = true;
  server.stop();
  if (listener.joinable()) listener.join();
  remove_own_cache();
}

// Throws out_of_range outside 1 to 114; otherwise the first caller makes the file under the
// surah's lock and later callers get the same pointer.
std::shared_ptr<const std::string> StandIn::Impl::surah_bytes(std::uint16_t surah) const {
  if (surah < 1 || surah > counts.size())
    throw std::out_of_range("no surah " + std::to_string(surah));
  const std::size_t i = surah - 1u;
  std::lock_guard making_lock(making[i]);
  {
    std::lock_guard lock(files_mutex);
    if (surah_files[i]) return surah_files[i];
  }
  // One tone per ayah, alternating: a surah of 3 ayat gets {odd, even, odd}.
  ToneSpec spec{samples, options.bitrate, {}, "Surah " + std::to_string(surah)};
  for (unsigned ayah = 1; ayah <= counts[i]; ++ayah) {
    spec.frequencies.push_back(ayah % 2 == 1 ? kOddAyahHz : kEvenAyahHz);
  }
  const std::string number = surah_file_name(surah).substr(0, 3);  // "002"
  auto bytes =
      std::make_shared<const std::string>(tone_mp3(cache, tone_name("surah-" + number), spec));
  std::lock_guard lock(files_mutex);
  surah_files[i] = bytes;
  return bytes;
}

void StandIn::Impl::routes() {
  // Emptying the parsed ranges keeps httplib from slicing the body itself; the handlers read the
  // Range header instead.
  server.setup = [this](httplib::Request& req) {
    // Ranges are answered by the handlers themselves, so that faults can bend them.
    req.ranges.clear();
  };

  // Every request is logged before any fault applies. Under the down fault the connection is muted
  // and marked handled, so it closes with no answer; a stop during the latency pause does the
  // same.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    Faults now;
    {
      std::lock_guard lock(mutex);
      paths.push_back(req.path);
      if (req.has_header("Range")) ranges.push_back(req.get_header_value("Range"));
      now = faults;
    }
    if (now.down) {
      if (t_connection) t_connection->muted = true;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (now.latency.count() > 0 && !pause(now.latency)) {
      if (t_connection) t_connection->muted = true;
      return httplib::Server::HandlerResponse::Handled;
    }
    res.set_header("Cache-Control", "no-store");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Gives a bodiless error, such as a route's 404, a body "HTTP 404".
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty())
      res.set_content("HTTP " + std::to_string(res.status) + "\n", "text/plain");
  });

  // Per-ayah files: /quran/audio/{bitrate}/{edition}/{global ayah}.mp3
  server.Get(R"(/quran/audio/([^/]+)/([^/]+)/([^/]+)\.mp3)", [this](const httplib::Request& req,
                                                                    httplib::Response& res) {
    // The request is known only when some per-ayah reciter of the catalogue has this edition at
    // this bitrate.
    if (audio_fault(res)) return;
    const auto bitrate = parse_number(req.matches[1].str());
    const std::string edition = req.matches[2].str();
    const auto global = parse_number(req.matches[3].str());
    const bool known = bitrate && std::ranges::any_of(reciter_catalogue(), [&](const Reciter& r) {
                         const auto* per_ayah = std::get_if<PerAyah>(&r.source);
                         return per_ayah && per_ayah->edition == edition && r.bitrate == *bitrate;
                       });
    if (!known || !global || *global < 1 || *global > first_global.back() + counts.back() - 1) {
      res.status = 404;
      return;
    }
    // upper_bound finds the first surah starting after the number; with {1, 8, 294, ...} global 9
    // gives start 8, so ayah 9 - 8 + 1 = 2 and the even tone.
    const auto next = std::ranges::upper_bound(first_global, *global);
    const std::uint32_t ayah = *global - *(next - 1) + 1;
    auto bytes = ayah_tones[ayah % 2 == 1 ? 0 : 1];
    bool short_body = false;
    {
      std::lock_guard lock(mutex);
      short_body = faults.short_body;
    }
    res.status = 200;
    // Under short_body the full length is announced but only half is sent.
    send_bytes(res, bytes, 0, bytes->size(), short_body ? bytes->size() / 2 : bytes->size(),
               "audio/mpeg");
  });

  // Per-surah files: /audio/{path}/{surah:3}.mp3, with Range.
  server.Get(
      R"(/audio/(.+)/([^/]+)\.mp3)", [this](const httplib::Request& req, httplib::Response& res) {
        // The path may hold slashes; the surah must be exactly three digits.
        if (audio_fault(res)) return;
        const std::string path = req.matches[1].str();
        const auto surah = parse_number(req.matches[2].str(), 3);
        const bool known = std::ranges::any_of(reciter_catalogue(), [&](const Reciter& r) {
          const auto* per_surah = std::get_if<PerSurah>(&r.source);
          return per_surah && per_surah->path == path;
        });
        if (!known || !surah || *surah < 1 || *surah > counts.size()) {
          res.status = 404;
          return;
        }
        std::shared_ptr<const std::string> bytes;
        // A failure to make the file answers 500 with its message.
        try {
          bytes = surah_bytes(static_cast<std::uint16_t>(*surah));
        } catch (const std::exception& e) {
          res.status = 500;
          res.set_content(std::string(e.what()) + "\n", "text/plain");
          return;
        }
        const std::uint64_t total = bytes->size();
        res.set_header("Accept-Ranges", "bytes");
        Faults now;
        {
          std::lock_guard lock(mutex);
          now = faults;
        }
        std::uint64_t first = 0;
        std::uint64_t last = total - 1;
        if (req.has_header("Range")) {
          const auto range = parse_range(req.get_header_value("Range"));
          // An unreadable range, a start at or past the end, or the refuse_range fault answers
          // 416; refusing "bytes=1000-" names a length of 1001 whatever the file holds.
          if (!range || range->first >= total || now.refuse_range) {
            res.status = 416;
            // A refused range names a length other than the one the client holds.
            const std::uint64_t named = now.refuse_range && range ? range->first + 1 : total;
            res.set_header("Content-Range", "bytes */" + std::to_string(named));
            return;
          }
          first = range->first;
          // The last byte is clipped to the file: in a 5000-byte file "bytes=4000-9999" answers
          // 4000-4999.
          if (range->second) last = std::min(*range->second, total - 1);
          // The body also starts at the wrong place, so asking "bytes=100-" of a 5000-byte file
          // gets "bytes 0-4999/5000" and the whole file.
          if (now.wrong_content_range) first = first == 0 ? 1 : 0;
          res.status = 206;
          res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                              std::to_string(last) + "/" + std::to_string(total));
        } else {
          res.status = 200;
        }
        const std::uint64_t length = last - first + 1;
        std::uint64_t cut = length;
        if (now.short_body) cut = length / 2;
        {
          std::lock_guard lock(mutex);
          // A drop is spent only when it cuts the body short: with drop_after 1000 and drops 1,
          // the first body over 1000 bytes ends there and later bodies are whole.
          if (faults.drops > 0 && faults.drop_after > 0 && faults.drop_after < cut) {
            --faults.drops;
            cut = faults.drop_after;
          }
        }
        send_bytes(res, bytes, first, length, cut, "audio/mpeg");
      });

  // Timing lists: /api/v3/ayat_timing?surah=N&read=R
  server.Get("/api/v3/ayat_timing", [this](const httplib::Request& req, httplib::Response& res) {
    // Known only when a per-surah reciter of the catalogue has this read number.
    const auto surah = parse_number(req.get_param_value("surah"));
    const auto read = parse_number(req.get_param_value("read"));
    const bool known = read && std::ranges::any_of(reciter_catalogue(), [&](const Reciter& r) {
                         const auto* per_surah = std::get_if<PerSurah>(&r.source);
                         return per_surah && per_surah->read == *read;
                       });
    if (!known || !surah || *surah < 1 || *surah > counts.size()) {
      res.status = 404;
      return;
    }
    Faults now;
    {
      std::lock_guard lock(mutex);
      now = faults;
    }
    // ordered_json keeps the keys in the order written.
    auto list = nlohmann::ordered_json::array();
    if (!now.timing_empty) {
      auto entry = [](unsigned ayah, std::uint32_t start, std::uint32_t end) {
        return nlohmann::ordered_json{
            {"ayah", ayah}, {"polygon", nullptr}, {"start_time", start}, {"end_time", end},
            {"x", nullptr}, {"y", nullptr},       {"page", nullptr}};
      };
      // An entry for ayah 0 with zero times comes first, then one per ayah from the same spans
      // that StandIn::timing returns.
      list.push_back(entry(0, 0, 0));
      const auto spans = tone_spans(counts[*surah - 1], samples);
      for (unsigned k = 0; k < spans.size(); ++k) {
        list.push_back(entry(k + 1, spans[k].first, spans[k].second));
      }
      // Swapping entries 2 and 3 puts ayah 3 before ayah 2; a surah needs at least 3 ayat for it.
      if (now.timing_out_of_order && list.size() > 3) std::swap(list[2], list[3]);
    }
    res.status = 200;
    auto body = std::make_shared<const std::string>(list.dump());
    // Sent through send_bytes so the bandwidth fault paces timing lists too; nothing is cut.
    send_bytes(res, body, 0, body->size(), body->size(), "application/json");
  });

  // The timing index and its override lists.
  server.Get(R"(/index/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    // The document is copied under the mutex, so a later set_index or set_override does not change
    // a response already being sent.
    const std::string name = req.matches[1].str();
    std::shared_ptr<const std::string> body;
    {
      std::lock_guard lock(mutex);
      if (name == "index.json") {
        if (index) body = std::make_shared<const std::string>(*index);
      } else if (auto it = overrides.find(name); it != overrides.end()) {
        body = std::make_shared<const std::string>(it->second);
      }
    }
    if (!body) {
      res.status = 404;
      return;
    }
    res.status = 200;
    send_bytes(res, body, 0, body->size(), body->size(), "application/json");
  });
}

// Returns only once the server is bound and its loop runs, so the port can be used at once.
StandIn::StandIn(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
StandIn::~StandIn() = default;

std::string StandIn::url() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(impl_->port);
}
std::uint16_t StandIn::port() const {
  return impl_->port;
}

// Replaces the whole set, counters such as fail_503 and drops included; each request reads the set
// current when it arrives.
void StandIn::set_faults(const Faults& faults) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults = faults;
}

// The counters come back as already spent by earlier requests.
Faults StandIn::faults() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->faults;
}

// Counts the logged paths that start with `prefix`.
std::uint64_t StandIn::requests(const std::string& prefix) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::uint64_t>(std::ranges::count_if(
      impl_->paths, [&](const std::string& path) { return path.starts_with(prefix); }));
}

std::vector<std::string> StandIn::ranges() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ranges;
}

// The same bytes the per-ayah route sends for this ayah; throws out_of_range for a surah or ayah
// that does not exist.
std::string StandIn::ayah_file(std::uint16_t surah, std::uint16_t ayah) const {
  if (surah < 1 || surah > impl_->counts.size() || ayah < 1 || ayah > impl_->counts[surah - 1]) {
    throw std::out_of_range("no ayah " + std::to_string(surah) + ":" + std::to_string(ayah));
  }
  return *impl_->ayah_tones[ayah % 2 == 1 ? 0 : 1];
}

// Makes the file on first use, as the per-surah route does.
std::string StandIn::surah_file(std::uint16_t surah) const {
  return *impl_->surah_bytes(surah);
}

// The spans without the leading ayah 0 entry that the timing route adds.
std::vector<std::pair<std::uint32_t, std::uint32_t>> StandIn::timing(std::uint16_t surah) const {
  if (surah < 1 || surah > impl_->counts.size())
    throw std::out_of_range("no surah " + std::to_string(surah));
  return tone_spans(impl_->counts[surah - 1], impl_->samples);
}

void StandIn::set_index(std::string index_json) {
  std::lock_guard lock(impl_->mutex);
  impl_->index = std::move(index_json);
}

// A second call with the same name replaces the earlier list.
void StandIn::set_override(std::string name, std::string list_json) {
  std::lock_guard lock(impl_->mutex);
  impl_->overrides[std::move(name)] = std::move(list_json);
}

}  // namespace lumara::testhost
