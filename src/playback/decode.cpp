#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/engine.h"

namespace lumara {

std::vector<float> resample_linear(const std::vector<float>& interleaved, int channels,
                                   int from_rate, int to_rate) {
  if (channels <= 0 || from_rate <= 0 || to_rate <= 0) return {};
  const auto width = static_cast<std::size_t>(channels);
  const std::size_t in_frames = interleaved.size() / width;
  if (from_rate == to_rate || in_frames == 0) {
    return {interleaved.begin(),
            interleaved.begin() + static_cast<std::ptrdiff_t>(in_frames * width)};
  }
  const auto from = static_cast<std::uint64_t>(from_rate);
  const auto to = static_cast<std::uint64_t>(to_rate);
  // Rounded, so that the duration stays the same to within one output frame.
  const std::uint64_t out_frames = (in_frames * to + from / 2) / from;
  std::vector<float> out(static_cast<std::size_t>(out_frames) * width);
  for (std::uint64_t j = 0; j < out_frames; ++j) {
    // The output frame's place in the source, as a whole frame and an exact fraction; the
    // integer arithmetic keeps long spans free of accumulated drift.
    const std::uint64_t position = j * from;
    const auto i = static_cast<std::size_t>(std::min<std::uint64_t>(position / to, in_frames - 1));
    const auto f = static_cast<float>(position % to) / static_cast<float>(to);
    const std::size_t next = std::min(i + 1, in_frames - 1);
    const float* a = &interleaved[i * width];
    const float* b = &interleaved[next * width];
    float* o = &out[static_cast<std::size_t>(j) * width];
    for (std::size_t c = 0; c < width; ++c) o[c] = (1.0f - f) * a[c] + f * b[c];
  }
  return out;
}

std::vector<float> map_channels(const std::vector<float>& interleaved, int from_channels,
                                int to_channels) {
  if (from_channels <= 0 || to_channels <= 0) return {};
  const auto from = static_cast<std::size_t>(from_channels);
  const auto to = static_cast<std::size_t>(to_channels);
  const std::size_t frames = interleaved.size() / from;
  if (from == to) {
    return {interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(frames * from)};
  }
  std::vector<float> out(frames * to);
  for (std::size_t k = 0; k < frames; ++k) {
    const float* in = &interleaved[k * from];
    float value = in[0];
    if (from > 1) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < from; ++c) sum += in[c];
      value = sum / static_cast<float>(from);
    }
    std::fill_n(&out[k * to], to, value);
  }
  return out;
}

namespace {

CoreError not_mp3(std::string reason) {
  return CoreError::coded(ErrorCode::NotMp3, std::move(reason));
}

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

std::string handle_error(mpg123_handle* handle, int code) {
  if (code == MPG123_ERR) return mpg123_strerror(handle);
  return mpg123_plain_strerror(code);
}

// A frame index at `ms` milliseconds, rounded to the nearest frame.
std::int64_t frame_at(std::uint32_t ms, long rate) {
  return (static_cast<std::int64_t>(ms) * rate + 500) / 1000;
}

// Converts decoded source frames to the output's channel count and rate; the channel step
// goes first when it narrows the signal, so that the resampler has less to do.
std::vector<float> to_output(std::vector<float> source, int channels, int rate,
                             OutputFormat format) {
  if (channels > format.channels) {
    source = map_channels(source, channels, format.channels);
    channels = format.channels;
  }
  if (rate != format.rate) source = resample_linear(source, channels, rate, format.rate);
  if (channels != format.channels) source = map_channels(source, channels, format.channels);
  return source;
}

}  // namespace

Result<std::vector<float>> decode_span(const AyahSpan& span, OutputFormat format,
                                       std::stop_token stop) {
  if (format.rate <= 0 || format.channels <= 0) {
    return fail(CoreError::io("audio output: no output format"));
  }
  int code = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &code));
  if (!handle) return fail(not_mp3(mpg123_plain_strerror(code)));
  mpg123_handle* mh = handle.get();
  // Gapless: the encoder's delay and padding, as its LAME header states them, are removed,
  // so that consecutive ayat join without a pause.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }

  if (code = mpg123_open(mh, span.path.c_str()); code != MPG123_OK) {
    return fail(not_mp3(handle_error(mh, code)));
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  code = mpg123_getformat(mh, &rate, &channels, &encoding);
  if (code == MPG123_DONE || (code == MPG123_OK && (rate <= 0 || channels <= 0))) {
    return fail(not_mp3("no audio track"));
  }
  if (code != MPG123_OK) return fail(not_mp3(handle_error(mh, code)));
  if (encoding != MPG123_ENC_FLOAT_32) return fail(not_mp3("unexpected sample encoding"));
  // The format is fixed from here on: a stream that changes it midway ends at the change.
  mpg123_format_none(mh);
  mpg123_format(mh, rate, channels, MPG123_ENC_FLOAT_32);

  const std::int64_t start = frame_at(span.start_ms, rate);
  const std::int64_t end = span.end_ms ? frame_at(*span.end_ms, rate) : INT64_MAX;
  if (end <= start) return fail(not_mp3("nothing decoded"));

  // The decoder skips to the span's start, sample-accurately (it decodes the frames the
  // start depends on); whatever still lies before the start is dropped below.
  std::int64_t position = 0;
  if (start > 0) {
    const off_t reached = mpg123_seek(mh, static_cast<off_t>(start), SEEK_SET);
    if (reached < 0) return fail(not_mp3(handle_error(mh, static_cast<int>(reached))));
    position = std::min<std::int64_t>(reached, start);
  }

  // Room for the span, but no more than the stream holds (or, with its length unknown, ten
  // minutes): a timing's end far beyond the file must not reserve memory for nothing.
  const off_t length = mpg123_length(mh);
  std::int64_t expected = length > 0 ? length - start : (span.end_ms ? rate * 600 : 0);
  if (span.end_ms) expected = std::min(expected, end - start);
  std::vector<float> kept;
  if (expected > 0) {
    kept.reserve(static_cast<std::size_t>(expected) * static_cast<std::size_t>(channels));
  }
  const auto width = static_cast<std::size_t>(channels);
  std::vector<float> block(std::max<std::size_t>(mpg123_outblock(mh), 4096) / sizeof(float));
  while (position < end) {
    if (stop.stop_requested()) return fail(not_mp3("decoding stopped"));
    std::size_t bytes = 0;
    code = mpg123_read(mh, block.data(), block.size() * sizeof(float), &bytes);
    const std::size_t frames = bytes / sizeof(float) / width;
    if (frames > 0) {
      const std::int64_t first = std::max<std::int64_t>(0, start - position);
      const std::int64_t last =
          std::min<std::int64_t>(static_cast<std::int64_t>(frames), end - position);
      if (last > first) {
        kept.insert(kept.end(), block.begin() + static_cast<std::ptrdiff_t>(first) * channels,
                    block.begin() + static_cast<std::ptrdiff_t>(last) * channels);
      }
      position += static_cast<std::int64_t>(frames);
    }
    if (code == MPG123_DONE || code == MPG123_NEW_FORMAT) break;
    if (code != MPG123_OK) {
      // A damaged frame in the middle is the decoder's to skip; an error that ends the
      // stream keeps what came before it, unless nothing did.
      if (!kept.empty()) break;
      return fail(not_mp3(handle_error(mh, code)));
    }
  }
  if (kept.empty()) return fail(not_mp3("nothing decoded"));
  return to_output(std::move(kept), channels, static_cast<int>(rate), format);
}

Result<std::vector<float>> decode_span(const AyahSpan& span, OutputFormat format) {
  return decode_span(span, format, std::stop_token{});
}

}  // namespace lumara
