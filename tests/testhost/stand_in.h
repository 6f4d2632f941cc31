// A stand-in for the recitation hosts, the timing service and the timing index, on
// loopback only: the program under test is pointed at it with QURAN_DEBUG and
// LUMARA_SERVICES=url(). It serves a small generated recitation for every catalogue
// entry and injects the faults that tests ask for.
//
// Routes under url() (the same paths the real services use):
//   /quran/audio/{bitrate}/{edition}/{global ayah}.mp3   per-ayah files
//   /audio/{path}/{surah:3}.mp3                           per-surah files (Range served)
//   /api/v3/ayat_timing?surah=N&read=R                   timing lists (with the ayah 0 lead-in)
//   /index/index.json and /index/{name}                  the timing index and its overrides
//
// Threads: the server answers on its own threads; every member is safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumara::testhost {

struct Faults {
  std::chrono::milliseconds latency{0};  // before each answer
  std::uint64_t bandwidth = 0;           // bytes per second per response; 0: unlimited
  unsigned fail_503 = 0;                 // the next N audio requests answer 503
  bool not_found = false;                // audio requests answer 404
  bool down = false;                     // every request's connection is closed unanswered
  std::uint64_t drop_after = 0;  // per-surah bodies: close the connection after N bytes (0: never)
  unsigned drops = 0;            // how many bodies drop_after cuts (a shorter body uses none)
  bool wrong_content_range = false;  // 206 answers name (and send from) another start: 0, or 1
  bool refuse_range = false;         // ranged per-surah requests: 416 "bytes */{asked start + 1}"
  bool short_body = false;           // audio bodies stop at half the length they announce
  bool html = false;                 // audio requests answer an HTML page
  bool timing_out_of_order = false;  // timing lists come as ayat 1, 3, 2, ...
  bool timing_empty = false;         // timing lists are empty (untimed surahs)
};

struct Options {
  std::uint16_t port = 0;                       // 0: any free port
  std::chrono::milliseconds ayah_length{1200};  // tone length of one ayah
  // kbit/s of the generated MP3s (mono, 22,050 Hz): 56 to 160, the bitrates at which an
  // MP3 frame holds the LAME header with the encoder delay and padding.
  unsigned bitrate = 64;
  std::filesystem::path cache;  // where generated MP3s are kept; empty: a temp folder
  Faults faults;
};

class StandIn {
 public:
  // Binds 127.0.0.1 and starts answering; fails (throws std::runtime_error) when the
  // fixtures cannot be made or no port can be bound.
  explicit StandIn(Options options = {});
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  std::string url() const;  // "http://127.0.0.1:{port}"
  std::uint16_t port() const;
  void set_faults(const Faults& faults);
  Faults faults() const;

  // Requests received so far (all routes, those closed unanswered under `down` too), or
  // those whose path starts with `prefix`.
  std::uint64_t requests(const std::string& prefix = "") const;
  // Range headers received, in order (for resume tests).
  std::vector<std::string> ranges() const;

  // The exact bytes served for a per-ayah and a per-surah file, and the timing list
  // ([start, end] in milliseconds, ayah 1 first, without the lead-in) the service
  // answers for a surah; for checking downloads. The same for every reciter of a kind.
  // Out-of-range numbers throw std::out_of_range; surah_file throws
  // std::runtime_error when the file cannot be made.
  std::string ayah_file(std::uint16_t surah, std::uint16_t ayah) const;
  std::string surah_file(std::uint16_t surah) const;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> timing(std::uint16_t surah) const;

  // The timing index document and the override lists served under /index/; until set,
  // /index/index.json answers 404.
  void set_index(std::string index_json);
  void set_override(std::string name, std::string list_json);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumara::testhost
