// Layer III frame headers, ID3v2 tags and Xing/LAME headers on hand-made bytes, and
// MP3 files as frames on files that lame encoded, at constant and variable bitrate.
#include "audio/mp3_frames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "testhost/tones.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A frame of zeros behind the header; its size as the header says.
std::string frame(std::initializer_list<unsigned> header_bytes) {
  std::string out = bytes_of(header_bytes);
  out.resize(parse_frame_header(out)->size, '\0');
  return out;
}

TEST(Mp3Frames, HeadersOfEachVersionGiveSizeRateAndSamples) {
  struct Case {
    std::string header;
    FrameHeader::Version version;
    unsigned bitrate, rate, samples, size, prefix;
  };
  const Case cases[] = {
      // MPEG-1, 128 kbit/s, 44.1 kHz, joint stereo; then with its padding bit.
      {bytes_of({0xFF, 0xFB, 0x90, 0x40}), FrameHeader::Version::Mpeg1, 128, 44'100, 1152, 417, 36},
      {bytes_of({0xFF, 0xFB, 0x92, 0x40}), FrameHeader::Version::Mpeg1, 128, 44'100, 1152, 418, 36},
      // MPEG-1 with a CRC, 320 kbit/s, 48 kHz, mono.
      {bytes_of({0xFF, 0xFA, 0xE4, 0xC0}), FrameHeader::Version::Mpeg1, 320, 48'000, 1152, 960, 23},
      // MPEG-2, 64 kbit/s, 22.05 kHz, mono (the stand-in's files).
      {bytes_of({0xFF, 0xF3, 0x80, 0xC0}), FrameHeader::Version::Mpeg2, 64, 22'050, 576, 208, 13},
      // MPEG-2.5, 8 kbit/s, 8 kHz, stereo.
      {bytes_of({0xFF, 0xE3, 0x18, 0x00}), FrameHeader::Version::Mpeg25, 8, 8'000, 576, 72, 21},
  };
  for (const auto& c : cases) {
    const auto header = parse_frame_header(c.header);
    ASSERT_TRUE(header) << c.size;
    EXPECT_EQ(header->version, c.version);
    EXPECT_EQ(header->bitrate, c.bitrate);
    EXPECT_EQ(header->sample_rate, c.rate);
    EXPECT_EQ(header->samples, c.samples);
    EXPECT_EQ(header->size, c.size);
    EXPECT_EQ(header->prefix(), c.prefix);
  }
}

TEST(Mp3Frames, HeadersThatAreNotLayerThreeAreRefused) {
  const std::string refused[] = {
      bytes_of({0xFF, 0xFB, 0x00, 0x40}),  // free format
      bytes_of({0xFF, 0xFB, 0xF0, 0x40}),  // bitrate index 15
      bytes_of({0xFF, 0xFB, 0x9C, 0x40}),  // sample-rate index 3
      bytes_of({0xFF, 0xFD, 0x90, 0x40}),  // Layer II
      bytes_of({0xFF, 0xEB, 0x90, 0x40}),  // reserved version
      bytes_of({0xFF, 0xFB, 0x90, 0x42}),  // reserved emphasis
      bytes_of({0xFE, 0xFB, 0x90, 0x40}),  // no sync
      bytes_of({0xFF, 0xFB, 0x90}),        // too short
  };
  for (const auto& bytes : refused) EXPECT_FALSE(parse_frame_header(bytes)) << bytes.size();
}

TEST(Mp3Frames, Id3v2SizeCountsHeaderBodyAndFooter) {
  EXPECT_EQ(id3v2_size(bytes_of({'I', 'D', '3', 4, 0, 0x00, 0, 0, 0x02, 0x01})), 10u + 257u);
  EXPECT_EQ(id3v2_size(bytes_of({'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x02, 0x01})), 20u + 257u);
  EXPECT_EQ(id3v2_size(bytes_of({'I', 'D', '3', 4, 0, 0x00, 0, 0, 0x80, 0x01})), 0u);
  EXPECT_EQ(id3v2_size(bytes_of({0xFF, 0xFB, 0x90, 0x40, 0, 0, 0, 0, 0, 0})), 0u);
}

TEST(Mp3Frames, FindFrameSkipsFalseSyncsAndNeedsTheNextHeader) {
  const std::string a = frame({0xFF, 0xF3, 0x80, 0xC0});
  // A lone sync-like header with no frame after it, then two real frames.
  std::string bytes = "junk" + bytes_of({0xFF, 0xF3, 0x80, 0xC0}) + "xx" + a + a;
  const std::size_t real = 4 + 4 + 2;
  EXPECT_EQ(find_frame(bytes, 0, bytes.size(), false), real);
  // The last frame counts only when the bytes are the end of the file.
  EXPECT_EQ(find_frame(bytes, real + 1, bytes.size(), false), std::nullopt);
  EXPECT_EQ(find_frame(bytes, real + 1, bytes.size(), true), real + a.size());
  // Not beyond the limit.
  EXPECT_EQ(find_frame(bytes, 0, real, false), std::nullopt);
}

TEST(Mp3Frames, MainDataBeginReadsTheReservoirOfEitherVersion) {
  std::string mpeg1 = frame({0xFF, 0xFB, 0x90, 0x40});
  mpeg1[4] = static_cast<char>(0xFF);  // 9 bits: 0x1FF
  mpeg1[5] = static_cast<char>(0x80);
  EXPECT_EQ(main_data_begin(mpeg1, *parse_frame_header(mpeg1)), 511u);
  std::string mpeg2 = frame({0xFF, 0xF2, 0x80, 0xC0});  // with a CRC: 8 bits after it
  mpeg2[6] = static_cast<char>(0xAB);
  EXPECT_EQ(main_data_begin(mpeg2, *parse_frame_header(mpeg2)), 0xABu);
}

TEST(Mp3Frames, XingAndLameHeadersGiveFramesDelayAndPadding) {
  std::string first = frame({0xFF, 0xF3, 0x80, 0xC0});
  const auto header = *parse_frame_header(first);
  std::string xing = "Xing" + bytes_of({0, 0, 0, 0x05, 0, 0, 0x01, 0x02});  // frames, toc
  xing += std::string(100, '\0');
  xing += "LAME3.100" + std::string(12, '\0') + bytes_of({0x24, 0x00, 0x7B});
  first.replace(header.prefix(), xing.size(), xing);
  const auto info = parse_xing(first, header);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->vbr);
  EXPECT_TRUE(info->toc);
  EXPECT_EQ(info->frames, 258u);
  EXPECT_EQ(info->delay, 576u);
  EXPECT_EQ(info->padding, 123u);
  EXPECT_FALSE(parse_xing(frame({0xFF, 0xF3, 0x80, 0xC0}), header));
}

class Mp3FileTest : public ::testing::Test {
 protected:
  fs::path cache = fs::path(LUMARA_TEST_BIN_DIR) / "testhost-cache";
  fs::path dir = fs::path(LUMARA_TEST_BIN_DIR) / "mp3-frames-test";

  fs::path tones(const std::string& name, testhost::ToneSpec spec) {
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << testhost::tone_mp3(cache, name, spec);
    return path;
  }
};

TEST_F(Mp3FileTest, ConstantAndVariableBitrateFilesKnowTheirDuration) {
  const auto samples = testhost::ayah_samples(1200);
  testhost::ToneSpec cbr{samples, 64, {440, 660, 440, 660, 440}, "title"};
  testhost::ToneSpec vbr{samples, 64, {440, 660, 440, 660, 440}, "", 4};
  auto constant = Mp3File::open(tones("frames-cbr.mp3", cbr));
  auto variable = Mp3File::open(tones("frames-vbr.mp3", vbr));
  ASSERT_TRUE(constant) << constant.error().detail();
  ASSERT_TRUE(variable) << variable.error().detail();
  EXPECT_FALSE(constant->variable());
  EXPECT_TRUE(variable->variable());
  EXPECT_GT(constant->audio_start(), 10u);  // after the tag and the Info frame
  for (auto* file : {&*constant, &*variable}) {
    auto duration = file->duration_ms();
    ASSERT_TRUE(duration);
    EXPECT_NEAR(static_cast<double>(*duration), 6000.0, 2.0);
  }
}

TEST_F(Mp3FileTest, AFileWithoutFramesIsNotMp3AndAMissingOneIsIo) {
  fs::create_directories(dir);
  std::ofstream(dir / "text.mp3") << std::string(20'000, 'a');
  auto text = Mp3File::open(dir / "text.mp3");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code(), ErrorCode::NotMp3);
  auto missing = Mp3File::open(dir / "missing.mp3");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), ErrorCode::Io);
}

}  // namespace
}  // namespace lumara
