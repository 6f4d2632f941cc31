// Rate and channel conversion on synthetic signals, and decoding spans of real MP3s
// compared with an independent decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "playback/engine.h"
#include "sound_files.h"

namespace lumara {
namespace {

std::vector<float> sine(int rate, double hz, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    out[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * i / rate));
  }
  return out;
}

// Sign changes of one channel of an interleaved signal.
int zero_crossings(const std::vector<float>& interleaved, int channels, int channel) {
  // Counting starts at the second frame, because each sample is compared with the same channel one
  // frame earlier.
  int count = 0;
  for (std::size_t i = static_cast<std::size_t>(channels + channel); i < interleaved.size();
       i += static_cast<std::size_t>(channels)) {
    const float a = interleaved[i - static_cast<std::size_t>(channels)];
    if ((a < 0) != (interleaved[i] < 0)) ++count;
  }
  return count;
}

TEST(Resample, MonoAt22050BecomesStereoAt48000WithTheSameDurationAndPitch) {
  // Amplitude 0.5 at 440 Hz for 22050 frames is one second, so about 880 sign changes.
  const auto mono = sine(22'050, 440.0, 22'050);  // one second
  const auto stereo = map_channels(resample_linear(mono, 1, 22'050, 48'000), 1, 2);
  // One second at 48 kHz stereo is 48000 frames of two samples each.
  ASSERT_EQ(stereo.size(), 2u * 48'000u);
  for (std::size_t i = 0; i < stereo.size(); i += 2) ASSERT_EQ(stereo[i], stereo[i + 1]) << i;
  const int before = zero_crossings(mono, 1, 0);
  // An unchanged number of crossings over the same duration shows that the pitch did not shift.
  EXPECT_NEAR(zero_crossings(stereo, 2, 0), before, 1);
  EXPECT_NEAR(before, 880, 2);
}

TEST(Resample, InterpolatesLinearlyBetweenNeighbouringFrames) {
  // On a ramp, linear interpolation is exact: output frame j lies at j * from / to.
  std::vector<float> ramp;
  for (int i = 0; i < 100; ++i) {
    ramp.push_back(static_cast<float>(i));
    ramp.push_back(static_cast<float>(-i));
  }
  // 100 frames at 3 → 7 give 100·7/3 = 233.3, rounded to 233 frames.
  const auto up = resample_linear(ramp, 2, 3, 7);
  ASSERT_EQ(up.size(), 2u * 233u);
  // Only the first 230 frames are checked against the exact ramp; the last few are left out.
  for (std::size_t j = 0; j < 230; ++j) {
    const double at = j * 3.0 / 7.0;
    EXPECT_NEAR(up[2 * j], at, 1e-4) << j;
    EXPECT_NEAR(up[2 * j + 1], -at, 1e-4) << j;
  }
  const auto down = resample_linear(ramp, 2, 48'000, 22'050);
  // 100·22050/48000 = 45.9 rounds to 46 frames, so the frame count is rounded to nearest and not
  // truncated.
  EXPECT_EQ(down.size(), 2u * 46u);
  // Equal rates return the input unchanged, and empty input stays empty.
  EXPECT_EQ(resample_linear(ramp, 2, 44'100, 44'100), ramp);
  EXPECT_TRUE(resample_linear({}, 1, 22'050, 48'000).empty());
}

TEST(MapChannels, CopiesDuplicatesOrAverages) {
  struct Case {
    int from, to;
    std::vector<float> in, out;
  };
  // When the source has more than one channel and the count differs, frames are averaged to one
  // value and that value is copied to every output channel, e.g. 6 → 2 gives 0.6/6 = 0.1 on both.
  const std::vector<Case> cases = {
      {2, 2, {0.2f, -0.4f, 0.1f, 0.3f}, {0.2f, -0.4f, 0.1f, 0.3f}},
      {1, 1, {0.5f, -0.5f}, {0.5f, -0.5f}},
      {1, 2, {0.5f, -0.25f}, {0.5f, 0.5f, -0.25f, -0.25f}},
      {1, 6, {0.5f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {2, 1, {0.2f, 0.4f, -1.0f, 1.0f}, {0.3f, 0.0f}},
      {3, 2, {0.3f, 0.6f, 0.9f}, {0.6f, 0.6f}},
      {2, 6, {0.2f, 0.4f}, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
      {6, 2, {0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.1f, 0.1f}},
  };
  for (const auto& c : cases) {
    const auto out = map_channels(c.in, c.from, c.to);
    ASSERT_EQ(out.size(), c.out.size()) << c.from << "->" << c.to;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i], c.out[i], 1e-6) << c.from << "->" << c.to << " at " << i;
    }
  }
}

TEST(ToS16, ScalesClampsAndRounds) {
  // Scale is 32767 and the clamp is symmetric at ±32767; 0.5·32767 = 16383.5 rounds to 16384 and
  // -8191.75 to -8192.
  const std::vector<std::pair<float, std::int16_t>> cases = {
      {0.0f, 0},     {1.0f, 32767},   {-1.0f, -32767},      {2.5f, 32767},        {-7.0f, -32767},
      {0.5f, 16384}, {-0.25f, -8192}, {1.0f / 32767.0f, 1}, {0.4f / 32767.0f, 0},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(to_s16(in), out) << in;
}

// The WAV sources are written once per suite into a scratch directory held by a raw pointer, which
// the teardown removes and frees.
class DecodeSpan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(test::scratch_dir("decode"));
    // The mono file is one second plus 321 frames, so conversion at other rates has an odd length
    // to round.
    test::write_tone_wav(*dir_ / "mono.wav", 22'050, {440.0}, 22'050 + 321);
    test::write_tone_wav(*dir_ / "stereo.wav", 44'100, {440.0, 660.0}, 44'100 * 2);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  static std::filesystem::path* dir_;
};
std::filesystem::path* DecodeSpan::dir_ = nullptr;

TEST_F(DecodeSpan, WholeFilesMatchAnIndependentDecoder) {
  struct Case {
    const char* name;
    bool mono;
  };
  for (const Case c : {Case{"mono.wav", true}, Case{"stereo.wav", false}}) {
    SCOPED_TRACE(c.name);
    const auto mp3 = test::encode_mp3(*dir_ / c.name, c.mono);
    const auto reference = test::lame_decode(mp3);
    const auto source = test::read_wav(*dir_ / c.name);
    // Asking for the reference's own rate and channels keeps conversion out of the comparison.
    const auto ours = decode_span({mp3, 0, std::nullopt}, {reference.rate, reference.channels});
    ASSERT_TRUE(ours.has_value()) << ours.error().detail();
    // Gapless on both sides: exactly the samples that were encoded, no delay, no padding.
    EXPECT_EQ(reference.samples.size(), source.samples.size());
    ASSERT_EQ(ours->size(), reference.samples.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < ours->size(); ++i) {
      worst = std::max(worst, std::abs((*ours)[i] - reference.samples[i]));
    }
    // lame writes 16-bit samples: equal within rounding (and the decoders' float arithmetic).
    EXPECT_LT(worst, 3.0f / 32768.0f);
  }
}

TEST_F(DecodeSpan, SpansCutAtTheirSamplesWithoutAClick) {
  const auto mp3 = test::encode_mp3(*dir_ / "stereo.wav", false);
  // At the file's own 44.1 kHz stereo, every span should equal a slice of the whole decode.
  const OutputFormat native{44'100, 2};
  const auto whole = decode_span({mp3, 0, std::nullopt}, native);
  ASSERT_TRUE(whole.has_value());
  struct Case {
    std::uint32_t start_ms;
    std::optional<std::uint32_t> end_ms;
    std::size_t first, frames;
  };
  // Millisecond bounds become frames by rounding to nearest, e.g. 1234 ms · 44.1 = 54419.4 → 54419
  // and 1999 ms → 88155.9 → 88156, and the end is clipped to the 88200-frame file.
  const std::vector<Case> cases = {
      {250, 750, 11'025, 22'050},
      {0, 1, 0, 44},
      {1'234, std::nullopt, 54'419, 88'200 - 54'419},
      {1'999, 5'000, 88'156, 88'200 - 88'156},  // the end lies beyond the file
      {1'000, 4'000'000'000u, 44'100, 44'100},  // an absurd end reserves nothing for it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_ms);
    const auto span = decode_span({mp3, c.start_ms, c.end_ms}, native);
    ASSERT_TRUE(span.has_value()) << span.error().detail();
    ASSERT_EQ(span->size(), 2 * c.frames);
    for (std::size_t i = 0; i < span->size(); ++i) {
      // Span sample i must match whole-file sample 2·first + i, so the cut starts exactly at its
      // frame.
      ASSERT_NEAR((*span)[i], (*whole)[2 * c.first + i], 1e-5) << "sample " << i;
    }
  }
}

TEST_F(DecodeSpan, ConvertsToTheOutputFormat) {
  const auto mp3 = test::encode_mp3(*dir_ / "mono.wav", true);
  const auto out = decode_span({mp3, 0, std::nullopt}, {48'000, 2});
  ASSERT_TRUE(out.has_value());
  // Rounded rate conversion: (22371·48000 + 11025) / 22050 = 48699 frames, and the product still
  // fits in 32 bits.
  EXPECT_EQ(out->size(), 2u * ((22'371u * 48'000u + 11'025u) / 22'050u));
  for (std::size_t i = 0; i < out->size(); i += 2) ASSERT_EQ((*out)[i], (*out)[i + 1]);
}

TEST_F(DecodeSpan, FailuresAreNotMp3WithTheReason) {
  const auto mp3 = test::encode_mp3(*dir_ / "mono.wav", true);
  std::ofstream(*dir_ / "text.mp3") << std::string(5000, 'x');
  std::ofstream(*dir_ / "empty.mp3");
  struct Case {
    std::filesystem::path path;
    std::uint32_t start_ms;
    std::string detail;  // empty: any reason
  };
  // Starting at 5000 ms is past the end of the roughly one-second mono file, so decoding yields
  // nothing; text, empty and missing files must fail with the same code.
  const std::vector<Case> cases = {
      {mp3, 5'000, "nothing decoded"},
      {*dir_ / "text.mp3", 0, ""},
      {*dir_ / "empty.mp3", 0, ""},
      {*dir_ / "missing.mp3", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    const auto out = decode_span({c.path, c.start_ms, std::nullopt}, {48'000, 2});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().code(), ErrorCode::NotMp3);
    EXPECT_FALSE(out.error().message().empty());
    if (!c.detail.empty()) {
      EXPECT_EQ(out.error().message(), c.detail);
    }
    // The reasons are printed so that their wording can be read in the test log.
    std::cout << c.path.filename() << ": " << out.error().message() << "\n";
  }
}

}  // namespace
}  // namespace lumara
