#include "audio/mp3_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <system_error>

namespace lumara {

namespace fs = std::filesystem;

namespace {

// kbit/s by bitrate index 1..14, Layer III.
constexpr std::array<unsigned, 15> kMpeg1Bitrates = {0,   32,  40,  48,  56,  64,  80, 96,
                                                     112, 128, 160, 192, 224, 256, 320};
constexpr std::array<unsigned, 15> kMpeg2Bitrates = {0,  8,  16, 24,  32,  40,  48, 56,
                                                     64, 80, 96, 112, 128, 144, 160};
constexpr std::array<unsigned, 3> kMpeg1Rates = {44'100, 48'000, 32'000};

// A decoder's own delay in samples (the synthesis filter bank), before the encoder's.
constexpr std::uint64_t kDecoderDelay = 529;
// The encoder delay assumed when the file does not say (what common encoders add).
constexpr unsigned kUsualEncoderDelay = 576;
// How far a frame header is looked for after an estimated offset.
constexpr std::uint64_t kResyncWindow = 8'192;
// Enough for the resync window, the largest Layer III frame and the next header.
constexpr std::size_t kResyncRead = kResyncWindow + 4'096;
constexpr std::size_t kHeadRead = 65'536;

unsigned byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  return (byte_at(bytes, at) << 24) | (byte_at(bytes, at + 1) << 16) |
         (byte_at(bytes, at + 2) << 8) | byte_at(bytes, at + 3);
}

CoreError not_mp3(const fs::path& path, std::string_view why) {
  return CoreError::coded(ErrorCode::NotMp3, path.filename().string() + ": " + std::string(why));
}

}  // namespace

std::optional<FrameHeader> parse_frame_header(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const unsigned b1 = byte_at(bytes, 1);
  const unsigned b2 = byte_at(bytes, 2);
  const unsigned b3 = byte_at(bytes, 3);
  if (byte_at(bytes, 0) != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  const unsigned version_bits = (b1 >> 3) & 0x3;
  const unsigned layer_bits = (b1 >> 1) & 0x3;
  const unsigned bitrate_index = b2 >> 4;
  const unsigned rate_index = (b2 >> 2) & 0x3;
  if (version_bits == 1 || layer_bits != 1) return std::nullopt;  // reserved; not Layer III
  if (bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return std::nullopt;
  if ((b3 & 0x3) == 2) return std::nullopt;  // reserved emphasis

  FrameHeader header;
  header.version = version_bits == 3   ? FrameHeader::Version::Mpeg1
                   : version_bits == 2 ? FrameHeader::Version::Mpeg2
                                       : FrameHeader::Version::Mpeg25;
  const bool mpeg1 = header.version == FrameHeader::Version::Mpeg1;
  header.bitrate = mpeg1 ? kMpeg1Bitrates[bitrate_index] : kMpeg2Bitrates[bitrate_index];
  header.sample_rate = kMpeg1Rates[rate_index];
  if (header.version == FrameHeader::Version::Mpeg2) header.sample_rate /= 2;
  if (header.version == FrameHeader::Version::Mpeg25) header.sample_rate /= 4;
  header.samples = mpeg1 ? 1152 : 576;
  const unsigned padding = (b2 >> 1) & 0x1;
  header.size = (header.samples / 8) * header.bitrate * 1000 / header.sample_rate + padding;
  header.crc = (b1 & 0x1) == 0;
  header.mono = (b3 >> 6) == 3;
  header.side_info = mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  return header;
}

std::uint64_t id3v2_size(std::string_view bytes) {
  if (bytes.size() < 10 || bytes.substr(0, 3) != "ID3") return 0;
  std::uint64_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    if (byte_at(bytes, i) & 0x80) return 0;  // not a synchsafe size: not a tag
    size = (size << 7) | byte_at(bytes, i);
  }
  const bool footer = (byte_at(bytes, 5) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

std::optional<unsigned> main_data_begin(std::string_view frame, const FrameHeader& header) {
  if (frame.size() < header.prefix()) return std::nullopt;
  const std::size_t at = 4 + (header.crc ? 2 : 0);
  const unsigned first = byte_at(frame, at);
  if (header.version == FrameHeader::Version::Mpeg1) {
    return (first << 1) | (byte_at(frame, at + 1) >> 7);
  }
  return first;
}

std::optional<XingInfo> parse_xing(std::string_view frame, const FrameHeader& header) {
  const std::size_t at = header.prefix();
  if (frame.size() >= at + 8 && (frame.substr(at, 4) == "Xing" || frame.substr(at, 4) == "Info")) {
    XingInfo info;
    info.vbr = frame.substr(at, 4) == "Xing";
    const std::uint32_t flags = big_endian(frame, at + 4);
    std::size_t next = at + 8;
    if (flags & 0x1) {
      if (frame.size() < next + 4) return info;
      info.frames = big_endian(frame, next);
      next += 4;
    }
    if (flags & 0x2) next += 4;  // stream bytes
    if (flags & 0x4) {
      info.toc = true;
      next += 100;
    }
    if (flags & 0x8) next += 4;  // quality
    // The LAME header: a 9-byte encoder name, then delay and padding (12 bits each) at 21.
    if (frame.size() >= next + 24 && frame.substr(next, 4) == "LAME") {
      const unsigned a = byte_at(frame, next + 21);
      const unsigned b = byte_at(frame, next + 22);
      const unsigned c = byte_at(frame, next + 23);
      info.delay = (a << 4) | (b >> 4);
      info.padding = ((b & 0xF) << 8) | c;
    }
    return info;
  }
  // Fraunhofer's VBRI header sits 32 bytes after the frame header.
  if (frame.size() >= 4 + 32 + 18 && frame.substr(36, 4) == "VBRI") {
    XingInfo info;
    info.vbr = true;
    info.toc = true;
    info.frames = big_endian(frame, 36 + 14);
    return info;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_frame(std::string_view bytes, std::size_t from, std::size_t limit,
                                      bool at_end) {
  limit = std::min(limit, bytes.size());
  for (std::size_t at = from; at < limit; ++at) {
    if (byte_at(bytes, at) != 0xFF) continue;
    const auto header = parse_frame_header(bytes.substr(at));
    if (!header) continue;
    const std::size_t next = at + header->size;
    if (next == bytes.size() && at_end) return at;
    if (next + 4 > bytes.size()) continue;
    const auto following = parse_frame_header(bytes.substr(next));
    if (following && following->same_stream(*header)) return at;
  }
  return std::nullopt;
}

// --- Mp3File ------------------------------------------------------------------------------

Result<Mp3File> Mp3File::open(const fs::path& path) {
  Mp3File file;
  file.path_ = path;
  std::error_code ec;
  file.size_ = fs::file_size(path, ec);
  if (ec) return fail(CoreError::io(path.string() + ": " + ec.message()));
  file.in_.open(path, std::ios::binary);
  if (!file.in_) return fail(CoreError::io(path.string() + ": cannot open"));

  auto head = file.read_at(0, 10);
  if (!head) return fail(head.error());
  const std::uint64_t tag = id3v2_size(*head);
  if (tag >= file.size_) return fail(not_mp3(path, "no audio after the ID3 tag"));
  auto start = file.read_at(tag, kHeadRead);
  if (!start) return fail(start.error());
  const bool whole = tag + start->size() == file.size_;
  const auto first = find_frame(*start, 0, start->size(), whole);
  if (!first) return fail(not_mp3(path, "no MPEG audio frame"));
  file.first_ = *parse_frame_header(start->substr(*first));
  file.audio_start_ = tag + *first;
  file.xing_ = parse_xing(start->substr(*first, file.first_.size), file.first_);
  if (file.xing_) {
    file.audio_start_ += file.first_.size;
    file.variable_ = file.xing_->vbr;
    // The Xing frame may be written at another bitrate than the audio after it.
    const auto audio = parse_frame_header(start->substr(file.audio_start_ - tag));
    if (!audio || !audio->same_stream(file.first_)) {
      return fail(not_mp3(path, "no audio frame after the Xing frame"));
    }
    file.first_ = *audio;
  }
  // An ID3v1 tag at the end is no audio.
  file.audio_end_ = file.size_;
  if (file.size_ >= file.audio_start_ + 128) {
    auto tail = file.read_at(file.size_ - 128, 3);
    if (!tail) return fail(tail.error());
    if (*tail == "TAG") file.audio_end_ -= 128;
  }
  // Differing bitrates among the first frames also mean a variable bitrate.
  std::size_t at = file.audio_start_ - tag;
  for (int n = 0; n < 64 && at + 4 <= start->size(); ++n) {
    const auto header = parse_frame_header(start->substr(at));
    if (!header || !header->same_stream(file.first_)) break;
    if (header->bitrate != file.first_.bitrate) file.variable_ = true;
    at += header->size;
  }
  return file;
}

unsigned Mp3File::encoder_delay() const {
  return xing_ && xing_->delay ? *xing_->delay : 0;
}

Result<std::string> Mp3File::read_at(std::uint64_t offset, std::size_t count) {
  if (offset >= size_) return std::string();
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  std::string bytes(count, '\0');
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(bytes.data(), static_cast<std::streamsize>(count));
  if (!in_ || static_cast<std::size_t>(in_.gcount()) != count) {
    return fail(CoreError::io(path_.string() + ": read failed"));
  }
  return bytes;
}

Result<std::string> Mp3File::read(std::uint64_t from, std::uint64_t to) {
  if (to < from || to > size_) return fail(CoreError::invalid("bad byte range"));
  return read_at(from, static_cast<std::size_t>(to - from));
}

Result<std::optional<std::uint64_t>> Mp3File::resync(std::uint64_t offset) {
  if (offset >= size_) return std::optional<std::uint64_t>(size_);
  auto bytes = read_at(offset, kResyncRead);
  if (!bytes) return fail(bytes.error());
  const bool at_end = offset + bytes->size() == size_;
  const auto found = find_frame(*bytes, 0, kResyncWindow, at_end);
  if (!found) {
    // Only a trailing tag or a few stray bytes: the stream has ended.
    if (at_end && bytes->size() <= kResyncWindow) return std::optional<std::uint64_t>(size_);
    return std::optional<std::uint64_t>();
  }
  return std::optional<std::uint64_t>(offset + *found);
}

Result<std::optional<FrameHeader>> Mp3File::header_at(std::uint64_t at, std::string& window,
                                                      std::uint64_t& window_at) {
  if (at < window_at || at + 4 > window_at + window.size()) {
    auto chunk = read_at(at, kHeadRead);
    if (!chunk) return fail(chunk.error());
    window = std::move(*chunk);
    window_at = at;
  }
  return parse_frame_header(std::string_view(window).substr(at - window_at));
}

Result<std::uint64_t> Mp3File::walk_to(std::uint64_t index) {
  std::uint64_t at = audio_start_;
  std::string buffer;
  std::uint64_t buffer_at = 0;
  for (std::uint64_t n = 0; n < index; ++n) {
    if (at >= size_) return size_;
    auto read = header_at(at, buffer, buffer_at);
    if (!read) return fail(read.error());
    const auto& header = *read;
    if (!header || !header->same_stream(first_)) {
      auto found = resync(at + 1);  // past a header of another stream too
      if (!found) return fail(found.error());
      if (!*found) return fail(not_mp3(path_, "lost frame sync"));
      if (**found >= size_) return size_;
      at = **found;
      buffer.clear();
      --n;  // the frame found is frame n
      continue;
    }
    at += header->size;
  }
  return std::min(at, size_);
}

Result<std::uint64_t> Mp3File::estimate_to(std::uint64_t index) {
  // At a constant bitrate a frame holds bitrate / 8 bytes per millisecond on average;
  // padding bits keep each frame within a byte of that average position.
  const double average =
      static_cast<double>(first_.samples) / 8.0 * first_.bitrate * 1000.0 / first_.sample_rate;
  std::int64_t wanted = static_cast<std::int64_t>(index);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const double estimate = static_cast<double>(audio_start_) + wanted * average - 2.0;
    const auto from = static_cast<std::uint64_t>(
        std::max(static_cast<double>(audio_start_), std::floor(estimate)));
    if (from >= size_) return size_;
    auto found = resync(from);
    if (!found) return fail(found.error());
    if (!*found) return fail(not_mp3(path_, "no frame near byte " + std::to_string(from)));
    if (**found >= size_) return size_;
    const auto got = std::llround(static_cast<double>(**found - audio_start_) / average);
    if (got <= static_cast<std::int64_t>(index) || from == audio_start_) return **found;
    wanted -= got - static_cast<std::int64_t>(index);  // landed past it: look earlier
  }
  return fail(not_mp3(path_, "frames do not follow the bitrate"));
}

Result<std::uint64_t> Mp3File::frame_offset(std::uint64_t index) {
  return variable_ ? walk_to(index) : estimate_to(index);
}

Result<std::uint64_t> Mp3File::duration_ms() {
  const std::uint64_t rate = first_.sample_rate;
  std::uint64_t frames = 0;
  if (xing_ && xing_->frames) {
    frames = *xing_->frames;
  } else if (!variable_) {
    const std::uint64_t bytes = audio_end_ > audio_start_ ? audio_end_ - audio_start_ : 0;
    return bytes * 8 / first_.bitrate;
  } else {
    // Walk every frame: a variable bitrate without a frame count.
    std::uint64_t at = audio_start_;
    std::uint64_t count = 0;
    std::string buffer;
    std::uint64_t buffer_at = 0;
    while (at + 4 <= size_) {
      auto read = header_at(at, buffer, buffer_at);
      if (!read) return fail(read.error());
      const auto& header = *read;
      if (!header || !header->same_stream(first_)) break;
      at += header->size;
      ++count;
    }
    frames = count;
  }
  std::uint64_t samples = frames * first_.samples;
  if (xing_ && xing_->delay && xing_->padding) {
    // The padding counts the decoder's delay too: the two cancel.
    const std::uint64_t trimmed = std::uint64_t{*xing_->delay} + *xing_->padding;
    samples = samples > trimmed ? samples - trimmed : 0;
  }
  return samples * 1000 / rate;
}

Result<Mp3File::Range> Mp3File::span_bytes(std::uint64_t start_ms, std::uint64_t end_ms) {
  const std::uint64_t rate = first_.sample_rate;
  const std::uint64_t per_frame = first_.samples;
  const std::uint64_t encoder = xing_ && xing_->delay ? *xing_->delay : kUsualEncoderDelay;
  // A decoder's output sample n (counting from the first audio frame) comes out of
  // frame n / samples-per-frame, which also needs the frame before it for the overlap of
  // its transform. A gapless decoder drops the encoder's and its own delay from the
  // output and a plain one does not, so a time t is output sample t or t plus both
  // delays: the frames taken cover both.
  const std::uint64_t first_sample = start_ms * rate / 1000;
  const std::uint64_t last_sample = end_ms * rate / 1000 + encoder + kDecoderDelay;
  std::uint64_t needed = first_sample / per_frame;
  if (needed > 0) --needed;
  // One frame to spare at either end when the offsets are estimated rather than walked.
  const std::uint64_t spare = variable_ ? 0 : 1;
  const std::uint64_t end_frame = last_sample / per_frame + 1 + spare;

  // The bit reservoir: the needed frame's data may start in the frames before it.
  std::uint64_t first = needed;
  auto offset = frame_offset(first);
  if (!offset) return fail(offset.error());
  if (*offset >= size_) return fail(not_mp3(path_, "the span lies past the audio"));
  auto prefix = read_at(*offset, 40);
  if (!prefix) return fail(prefix.error());
  const auto header = parse_frame_header(*prefix);
  if (!header) return fail(not_mp3(path_, "no frame at byte " + std::to_string(*offset)));
  std::uint64_t owed = main_data_begin(*prefix, *header).value_or(0);
  while (owed > 0 && first > 0) {
    --first;
    auto earlier = frame_offset(first);
    if (!earlier) return fail(earlier.error());
    auto bytes = read_at(*earlier, 4);
    if (!bytes) return fail(bytes.error());
    const auto previous = parse_frame_header(*bytes);
    if (!previous) return fail(not_mp3(path_, "no frame at byte " + std::to_string(*earlier)));
    const std::uint64_t data =
        previous->size > previous->prefix() ? previous->size - previous->prefix() : 0;
    owed = owed > data ? owed - data : 0;
  }
  // One frame to spare before, for an encoder whose padding strays from the average.
  if (first >= spare) first -= spare;
  auto from = frame_offset(first);
  if (!from) return fail(from.error());
  auto to = frame_offset(end_frame);
  if (!to) return fail(to.error());
  if (*to > audio_end_) *to = audio_end_;
  if (*to <= *from) return fail(not_mp3(path_, "no frames in the span"));
  return Range{*from, *to};
}

}  // namespace lumara
