// MPEG audio Layer III frames: recognising frame headers (MPEG-1, MPEG-2 and MPEG-2.5),
// skipping an ID3v2 tag, reading the Xing/Info (and LAME) header of the first frame, and
// an MP3 file seen as a run of frames: its duration and the byte ranges that hold a time
// span. Nothing here decodes audio; every frame of a stream carries the same number of
// samples, so a frame's place in time is its index.
//
// Threads: the parsers are pure; an Mp3File reads its own file and belongs to one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace lumara {

struct FrameHeader {
  enum class Version : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };
  Version version = Version::Mpeg1;
  unsigned bitrate = 0;      // kbit/s
  unsigned sample_rate = 0;  // Hz
  unsigned samples = 0;      // per frame: 1152 (MPEG-1) or 576
  unsigned size = 0;         // bytes, header included
  unsigned side_info = 0;    // bytes of side information after the header (and CRC)
  bool crc = false;          // a 16-bit CRC follows the header
  bool mono = false;

  // The bytes of the header, its CRC and its side information: where the frame's own
  // main data would start.
  unsigned prefix() const { return 4 + (crc ? 2 : 0) + side_info; }
  // Two headers of one stream agree on these; the bitrate may change (VBR).
  bool same_stream(const FrameHeader& other) const {
    return version == other.version && sample_rate == other.sample_rate && mono == other.mono;
  }
};

// The Layer III header at the start of `bytes` (at least 4 bytes), or nullopt when the
// sync bits, the version, the layer, the bitrate index (free format is not accepted),
// the sample-rate index or the emphasis are not those of a Layer III frame.
std::optional<FrameHeader> parse_frame_header(std::string_view bytes);

// The size of the ID3v2 tag at the start of `bytes` (its footer included), 0 when there
// is none; needs the first 10 bytes.
std::uint64_t id3v2_size(std::string_view bytes);

// How many bytes of earlier frames the frame's main data starts before its own data
// (the bit reservoir): main_data_begin of its side information. `frame` starts with the
// header; nullopt when it is shorter than the header's prefix.
std::optional<unsigned> main_data_begin(std::string_view frame, const FrameHeader& header);

// What an encoder writes into the first frame instead of audio.
struct XingInfo {
  std::optional<std::uint32_t> frames;  // audio frames of the stream
  bool toc = false;                     // a seek table: the encoder wrote it for VBR
  bool vbr = false;                     // "Xing" (variable) rather than "Info" (constant)
  // From the LAME header: samples the encoder added before and after the audio.
  std::optional<unsigned> delay;
  std::optional<unsigned> padding;
};

// The Xing/Info or VBRI header of `frame` (a whole frame, header first), or nullopt when
// the frame holds audio.
std::optional<XingInfo> parse_xing(std::string_view frame, const FrameHeader& header);

// The first position at or after `from` (before `limit`, at most bytes.size()) where a
// frame header starts whose frame is followed by another header of the same stream, or
// that ends exactly at the end of `bytes` when `at_end` says these are the file's last
// bytes. nullopt when there is none.
std::optional<std::size_t> find_frame(std::string_view bytes, std::size_t from, std::size_t limit,
                                      bool at_end);

// A Layer III file: where its audio frames start and what they are.
class Mp3File {
 public:
  // Opens `path` and reads its start: "io" when it cannot be read, "not_mp3" when no
  // frame is found within the first 64 KiB after any ID3v2 tag.
  static Result<Mp3File> open(const std::filesystem::path& path);

  std::uint64_t size() const { return size_; }
  const FrameHeader& first() const { return first_; }
  // Offset of the first audio frame (after the ID3v2 tag and any Xing/Info frame).
  std::uint64_t audio_start() const { return audio_start_; }
  const std::optional<XingInfo>& xing() const { return xing_; }
  // Samples the encoder put before the audio (LAME header), or 0 when unknown.
  unsigned encoder_delay() const;

  // The audio's length in milliseconds: from the Xing frame count when there is one,
  // from the size at constant bitrate, or by walking every frame. "io" on a read failure.
  Result<std::uint64_t> duration_ms();

  // Offsets [from, to) of whole frames that hold the audio from `start_ms` to `end_ms`
  // (times as a gapless decoder reports them), with the frames before it that the first
  // frame's bit reservoir and the decoder's overlap need, so that the bytes decode to
  // the whole span on their own. "not_mp3" when the frames there cannot be found.
  struct Range {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
  };
  Result<Range> span_bytes(std::uint64_t start_ms, std::uint64_t end_ms);

  // The bytes [from, to); "io" on a read failure.
  Result<std::string> read(std::uint64_t from, std::uint64_t to);

  // Variable bitrate: a Xing header with a seek table, or differing bitrates among the
  // first frames. Such files are walked frame by frame rather than estimated.
  bool variable() const { return variable_; }

 private:
  Mp3File() = default;
  Result<std::string> read_at(std::uint64_t offset, std::size_t count);
  // The offset of audio frame `index` (0: the one at audio_start) or of the file's end
  // when the stream has fewer frames.
  Result<std::uint64_t> frame_offset(std::uint64_t index);
  // Reads through a window of the file kept in `window` (starting at byte `window_at`),
  // refilled when `at` leaves it: the header there, or nullopt for one that does not parse.
  Result<std::optional<FrameHeader>> header_at(std::uint64_t at, std::string& window,
                                               std::uint64_t& window_at);
  Result<std::uint64_t> walk_to(std::uint64_t index);
  Result<std::uint64_t> estimate_to(std::uint64_t index);
  // The offset of the first frame at or after `offset` within 8 KiB (or the end).
  Result<std::optional<std::uint64_t>> resync(std::uint64_t offset);

  std::filesystem::path path_;
  std::ifstream in_;
  std::uint64_t size_ = 0;
  std::uint64_t audio_start_ = 0;
  std::uint64_t audio_end_ = 0;  // before an ID3v1 tag
  FrameHeader first_;
  std::optional<XingInfo> xing_;
  bool variable_ = false;
};

}  // namespace lumara
