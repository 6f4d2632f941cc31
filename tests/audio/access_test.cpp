// The audio access commands on reciter folders laid out as downloads leave them, with
// MP3s that lame encoded: resolving places to files and spans, the location lists, the
// MP3 windows of per-surah ayat (decoded again to prove they hold the whole span), and
// removing a reciter.
#include "audio/access.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "audio/timing.h"
#include "support/fixtures.h"
#include "testhost/tones.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Catalogue ids for the two layouts the tests need: one reciter stored as one file per ayah, and
// one stored as one file per surah with a timing record.
constexpr const char* kPerAyah = "husary_64";
constexpr const char* kPerSurah = "alafasy_surah";
// Each ayah's tone lasts 1,200 ms, so surah 1's seven tones fill 0 to 8,400 ms. The expected spans
// and the file-end clamp in the tests below rest on this length.
constexpr std::uint32_t kToneMs = 1200;
// decode asks mpg123 for mono 16-bit output at this rate, and ms_at sizes its 20 ms blocks from
// it, so the two must agree.
constexpr unsigned kRate = testhost::kSampleRate;

// Surah 1's seven ayat as alternating tones: odd ayat 440 Hz, even ayat 660 Hz.
testhost::ToneSpec fatiha_tones(std::optional<unsigned> vbr = std::nullopt) {
  testhost::ToneSpec spec;
  spec.samples_per_tone = testhost::ayah_samples(kToneMs);
  spec.bitrate = 64;
  for (unsigned a = 1; a <= 7; ++a) {
    spec.frequencies.push_back(a % 2 ? testhost::kOddAyahHz : testhost::kEvenAyahHz);
  }
  spec.title = "Al-Fatiha";
  // With no VBR quality set, the spec has a fixed bitrate of 64. write_fatiha gives each variant
  // its own cache name so the two encodings are kept apart.
  spec.vbr_quality = vbr;
  return spec;
}

// The evenly spaced list testhost::tone_spans gives for seven 1,200 ms tones, read by the tests as
// 0-1200, 1200-2400, and so on up to 7200-8400 ms.
TimingList fatiha_timing() {
  TimingList list;
  for (auto [start, end] : testhost::tone_spans(7, testhost::ayah_samples(kToneMs))) {
    list.push_back({start, end});
  }
  return list;
}

// The 16-bit samples a decoder gets out of `bytes`, or nullopt when they do not decode.
std::optional<std::vector<std::int16_t>> decode(const std::string& bytes) {
  // The whole buffer is fed at once in feed mode, and output is limited to mono signed 16-bit at
  // kRate, so every two output bytes are one sample. If the handle, the open or the feed fails,
  // samples is never set and nullopt is returned.
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return std::nullopt;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, kRate, MPG123_MONO, MPG123_ENC_SIGNED_16);
  std::optional<std::vector<std::int16_t>> samples;
  if (mpg123_open_feed(mh) == MPG123_OK &&
      mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ==
          MPG123_OK) {
    samples.emplace();
    std::vector<unsigned char> out(64 * 1024);
    for (;;) {
      std::size_t done = 0;
      const int rc = mpg123_read(mh, out.data(), out.size(), &done);
      const auto* begin = reinterpret_cast<const std::int16_t*>(out.data());
      samples->insert(samples->end(), begin, begin + done / 2);
      // NEW_FORMAT is returned once the stream's format is known, and OK with output means more
      // may follow; both keep reading.
      if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0)) continue;
      // NEED_MORE or DONE means the fed bytes are used up, which is the normal end here. Any other
      // code is a decode error and discards the samples.
      if (rc != MPG123_NEED_MORE && rc != MPG123_DONE && rc != MPG123_OK) samples.reset();
      break;
    }
  }
  mpg123_delete(mh);
  return samples;
}

// Milliseconds of `samples` that sound at `hz`, in 20 ms blocks judged by their zero
// crossings (and loud enough not to be a decoder's silence).
std::uint32_t ms_at(const std::vector<std::int16_t>& samples, unsigned hz) {
  // kBlock is 20 ms of samples. A tone of f Hz crosses zero about 2f/50 times per block, so
  // crossings times 25 estimates f. For 440 Hz that is about 17.6, counted as 17 or 18 and read as
  // 425 or 450, both within 60 Hz; 660 Hz reads as 650 or 675. The peak test skips blocks that are
  // too quiet to be tone.
  constexpr std::size_t kBlock = kRate / 50;
  std::uint32_t ms = 0;
  for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
    unsigned crossings = 0;
    int peak = 0;
    for (std::size_t i = at; i < at + kBlock; ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
      if (i > at && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    const double found = crossings * 25.0;
    if (peak > 2000 && std::abs(found - hz) < 60.0) ms += 20;
  }
  return ms;
}

// Each test gets a fresh TempStore. audio is that store's audio directory, and cache is a
// directory under the test binary directory that is passed to testhost::tone_mp3 with a name for
// each encoding.
class AccessTest : public ::testing::Test {
 protected:
  testing::TempStore store;
  fs::path audio = store.paths.audio_dir;
  fs::path cache = fs::path(LUMARA_TEST_BIN_DIR) / "testhost-cache";

  fs::path folder(const std::string& id) { return audio / id; }

  void write_fatiha(std::optional<unsigned> vbr = std::nullopt) {
    // ofstream truncates, so each call replaces 001.mp3 and a test can switch between CBR and VBR
    // in the same folder.
    fs::create_directories(folder(kPerSurah));
    const std::string name = vbr ? "access-fatiha-v" + std::to_string(*vbr) + ".mp3"
                                 : std::string("access-fatiha-cbr64.mp3");
    std::ofstream(folder(kPerSurah) / "001.mp3", std::ios::binary)
        << testhost::tone_mp3(cache, name, fatiha_tones(vbr));
  }
  // The timing record with surah 1's list (the other surahs untimed).
  void write_timing_of_fatiha(const TimingList& fatiha) {
    // Only surah 1 gets a list; the other 113 stay empty, which resolve_item reports as NoTiming
    // for that surah. host copies surahs, every origin names the source's read value, and every
    // sha256 is empty.
    const auto& source = std::get<PerSurah>(find_reciter(kPerSurah)->source);
    Timing timing;
    timing.read = source.read;
    timing.surahs.assign(114, {});
    timing.surahs[0] = fatiha;
    timing.host = timing.surahs;
    timing.origin.assign(114, "read " + std::to_string(source.read));
    timing.sha256.assign(114, "");
    fs::create_directories(folder(kPerSurah));
    ASSERT_TRUE(write_timing(folder(kPerSurah), timing));
  }
  void write_ayah_file(std::uint16_t surah, std::uint16_t ayah, const std::string& bytes) {
    fs::create_directories(folder(kPerAyah));
    std::ofstream(folder(kPerAyah) / ayah_file_name(surah, ayah), std::ios::binary) << bytes;
  }
  // Reads the version of the reciter's recitation source row under the database lock; nullopt
  // means no row, which is how the removal test sees that the record is gone.
  std::optional<std::string> source_row(const std::string& id) {
    auto conn = store.db->lock();
    auto stmt =
        (*conn)->query("SELECT version FROM sources WHERE id = ?1", recitation_source_id(id));
    EXPECT_TRUE(stmt);
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    return *stmt->text(0);
  }
};

void expect_error(const CoreError& error, ErrorCode code, const std::string& message) {
  EXPECT_EQ(error.code(), code) << error.detail();
  EXPECT_EQ(error.message(), message) << error.detail();
}

// A per-ayah place resolves to its whole file, with start 0 and no end. An empty file fails like a
// missing one, as NotDownloaded with the "surah:ayah" place as the message. An intro maps to 1:1
// whatever its own place.
TEST_F(AccessTest, PerAyahItemsAreTheirWholeFileWhenPresentAndNotEmpty) {
  write_ayah_file(1, 1, "ID3 basmalah");
  write_ayah_file(1, 2, "ID3 alhamdu");
  write_ayah_file(1, 3, "");
  const Reciter& reciter = *find_reciter(kPerAyah);
  struct Case {
    QueueItem item;
    std::optional<std::string> file;  // none: not downloaded
    std::string detail;
  };
  const Case cases[] = {
      {{1, 2, false}, "001002.mp3", ""},
      {{9, 1, true}, "001001.mp3", ""},  // an intro is 1:1 whatever its place
      {{1, 3, false}, std::nullopt, "1:3"},
      {{1, 4, false}, std::nullopt, "1:4"},
  };
  for (const auto& c : cases) {
    auto span = resolve_item(reciter, audio, c.item);
    if (c.file) {
      ASSERT_TRUE(span) << span.error().detail();
      EXPECT_EQ(span->path, folder(kPerAyah) / *c.file);
      EXPECT_EQ(span->start_ms, 0u);
      EXPECT_EQ(span->end_ms, std::nullopt);
    } else {
      ASSERT_FALSE(span) << c.detail;
      expect_error(span.error(), ErrorCode::NotDownloaded, c.detail);
    }
  }
}

// Timed spans are widened only at the edges of the surah. The first ayah starts 100 ms early but
// not before 0 (2000 becomes 1900, 60 becomes 0). The last ayah ends 400 ms late but not past the
// file (7700 becomes 8100, 8300 is clamped to 8400). Middle ayat keep their span. An ayah starting
// past the file's end gets a 1 ms span.
TEST_F(AccessTest, PerSurahSpansLeadTheFirstAyahAndTailTheLastWithinTheFile) {
  write_fatiha();
  const Reciter& reciter = *find_reciter(kPerSurah);
  const TimingList even = fatiha_timing();  // 0-1200, 1200-2400, ... 7200-8400
  // From 2 s on, the last ayah ending 100 ms before the file does.
  const TimingList late = {{2000, 3000}, {3000, 4000}, {4000, 5000}, {5000, 6000},
                           {6000, 7000}, {7000, 7800}, {7800, 8300}};
  TimingList early = even;  // ayah 1 from 60 ms, the last ayah ending well inside the file
  early[0][0] = 60;
  early[6][1] = 7700;
  TimingList past = even;  // the last ayah beyond the file's end
  past[6] = {9000, 9500};
  struct Case {
    const char* name;
    const TimingList& list;
    QueueItem item;
    std::uint32_t start, end;
  };
  const Case cases[] = {
      {"ayah 1 at 60 ms", early, {1, 1, false}, 0, 1200},
      {"ayah 1 at 2,000 ms", late, {1, 1, false}, 1900, 3000},
      {"intro", late, {114, 1, true}, 1900, 3000},
      {"middle ayah", even, {1, 3, false}, 2400, 3600},
      {"last ayah, tail inside", early, {1, 7, false}, 7200, 8100},
      {"last ayah, tail clamped", late, {1, 7, false}, 7800, 8400},
      {"last ayah past the file", past, {1, 7, false}, 9000, 9001},
  };
  for (const auto& c : cases) {
    write_timing_of_fatiha(c.list);
    auto span = resolve_item(reciter, audio, c.item);
    ASSERT_TRUE(span) << c.name << ": " << span.error().detail();
    EXPECT_EQ(span->path, folder(kPerSurah) / "001.mp3") << c.name;
    EXPECT_EQ(span->start_ms, c.start) << c.name;
    ASSERT_TRUE(span->end_ms) << c.name;
    // The file's duration is read from its frames, to the millisecond.
    EXPECT_NEAR(*span->end_ms, c.end, 1.0) << c.name;
  }
}

// Without a timing record, or without the audio file, resolution fails as NotDownloaded with the
// place. With both present, an untimed surah gives NoTiming naming the surah, and places that do
// not exist (surah 0 or 115, ayah 0, or past a surah's last ayah) give Invalid "bad ayah".
TEST_F(AccessTest, PerSurahPlacesWithoutTimingFileOrPlaceFail) {
  const Reciter& reciter = *find_reciter(kPerSurah);
  auto no_timing_file = resolve_item(reciter, audio, {1, 3, false});
  ASSERT_FALSE(no_timing_file);
  expect_error(no_timing_file.error(), ErrorCode::NotDownloaded, "1:3");

  write_timing_of_fatiha(fatiha_timing());
  auto no_file = resolve_item(reciter, audio, {1, 3, false});
  ASSERT_FALSE(no_file);
  expect_error(no_file.error(), ErrorCode::NotDownloaded, "1:3");

  write_fatiha();
  auto untimed = resolve_item(reciter, audio, {108, 2, false});
  ASSERT_FALSE(untimed);
  expect_error(untimed.error(), ErrorCode::NoTiming, "108");

  for (QueueItem place : {QueueItem{2, 300, false}, QueueItem{0, 1, false},
                          QueueItem{115, 1, false}, QueueItem{1, 8, false}, QueueItem{1, 0}}) {
    auto bad = resolve_item(reciter, audio, place);
    ASSERT_FALSE(bad) << place.surah << ":" << place.ayah;
    expect_error(bad.error(), ErrorCode::Invalid, "bad ayah");
  }
}

TEST_F(AccessTest, AudioPathsTakesUpTo20000PlacesWithNullWhereNothingPlays) {
  write_fatiha();
  write_timing_of_fatiha(fatiha_timing());
  std::vector<QueueItem> places;
  // Alternating 1:2 and 108:1 until kMaxAudioPlaces puts timed spans at even indices and nulls at
  // odd ones. The reads at 19,998 and 19,999 assume the limit is 20,000, as the test name says.
  for (std::size_t i = 0; places.size() < kMaxAudioPlaces; ++i) {
    places.push_back(i % 2 ? QueueItem{108, 1, false} : QueueItem{1, 2, false});
  }
  auto paths = audio_paths(audio, kPerSurah, places);
  ASSERT_TRUE(paths) << paths.error().detail();
  ASSERT_EQ(paths->size(), kMaxAudioPlaces);
  EXPECT_EQ(
      (*paths)[0],
      (Json{{"path", (folder(kPerSurah) / "001.mp3").string()}, {"start", 1200}, {"end", 2400}}));
  EXPECT_TRUE((*paths)[1].is_null());  // surah 108 is untimed
  EXPECT_EQ((*paths)[19'998], (*paths)[0]);
  EXPECT_TRUE((*paths)[19'999].is_null());

  places.push_back({1, 1, false});
  // One place over the limit fails the whole call with "queue too long" rather than truncating the
  // list.
  auto too_many = audio_paths(audio, kPerSurah, places);
  ASSERT_FALSE(too_many);
  expect_error(too_many.error(), ErrorCode::Invalid, "queue too long");

  auto unknown = audio_paths(audio, "nobody", {});
  ASSERT_FALSE(unknown);
  expect_error(unknown.error(), ErrorCode::UnknownReciter, "nobody");

  // Per-ayah locations have no span: the whole file.
  write_ayah_file(1, 1, "ID3 basmalah");
  // Unlike resolve_item, audio_paths turns a bad place (2:300) and a missing file (1:2) into null
  // entries instead of failing; per-ayah entries have null start and end.
  auto whole = audio_paths(audio, kPerAyah, {{1, 1, false}, {2, 300, false}, {1, 2, false}});
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, (Json{Json{{"path", (folder(kPerAyah) / "001001.mp3").string()},
                               {"start", nullptr},
                               {"end", nullptr}},
                          nullptr, nullptr}));
}

TEST_F(AccessTest, AudioWindowIsTheLocationOrWhyThereIsNone) {
  write_fatiha();
  write_timing_of_fatiha(fatiha_timing());
  // audio_window gives ayah 3's unwidened 2400-3600 span and fails with the same codes and
  // messages resolve_item uses.
  auto window = audio_window(audio, kPerSurah, 1, 3);
  ASSERT_TRUE(window) << window.error().detail();
  EXPECT_EQ((*window)["start"], 2400);
  EXPECT_EQ((*window)["end"], 3600);

  auto bad = audio_window(audio, kPerSurah, 2, 300);
  ASSERT_FALSE(bad);
  expect_error(bad.error(), ErrorCode::Invalid, "bad ayah");
  auto untimed = audio_window(audio, kPerSurah, 108, 1);
  ASSERT_FALSE(untimed);
  expect_error(untimed.error(), ErrorCode::NoTiming, "108");
  auto missing = audio_window(audio, kPerAyah, 1, 1);
  ASSERT_FALSE(missing);
  expect_error(missing.error(), ErrorCode::NotDownloaded, "1:1");
  auto unknown = audio_window(audio, "nobody", 1, 1);
  ASSERT_FALSE(unknown);
  expect_error(unknown.error(), ErrorCode::UnknownReciter, "nobody");
}

// Each per-surah window decodes on its own to at least its span and holds the ayah's
// whole tone, at a constant and at a variable bitrate.
TEST_F(AccessTest, AudioBytesCutsWindowsThatDecodeToTheWholeSpan) {
  for (std::optional<unsigned> vbr : {std::optional<unsigned>(), std::optional<unsigned>(4)}) {
    const std::string kind = vbr ? "VBR" : "CBR";
    write_fatiha(vbr);
    write_timing_of_fatiha(fatiha_timing());
    // Ayat 1, 2, 4 and 7 cover the widened first ayah, middle ayat and the clamped last ayah. Each
    // VBR pass rewrites the file and its timing first.
    for (std::uint16_t ayah : {1, 2, 4, 7}) {
      const std::string name = kind + " ayah " + std::to_string(ayah);
      auto span = resolve_item(*find_reciter(kPerSurah), audio, {1, ayah, false});
      ASSERT_TRUE(span);
      const double span_ms = *span->end_ms - span->start_ms;
      auto bytes = audio_bytes(audio, kPerSurah, 1, ayah);
      ASSERT_TRUE(bytes) << name << ": " << bytes.error().detail();
      // Under a third of the surah file shows that audio_bytes cuts out a window and does not
      // return the whole surah.
      EXPECT_LT(bytes->size(), fs::file_size(folder(kPerSurah) / "001.mp3") / 3) << name;
      const auto samples = decode(*bytes);
      ASSERT_TRUE(samples) << name;
      const double decoded_ms = samples->size() * 1000.0 / kRate;
      EXPECT_GE(decoded_ms, span_ms) << name;
      // A few frames more at either end: the bit reservoir and the decoders' delays.
      EXPECT_LE(decoded_ms, span_ms + 500.0) << name;
      // The ayah's own tone sounds whole: a tone of 1,200 ms fills at least 59 whole
      // blocks of 20 ms, however they fall; one frame (26 ms) less would not.
      const unsigned hz = ayah % 2 ? testhost::kOddAyahHz : testhost::kEvenAyahHz;
      EXPECT_GE(ms_at(*samples, hz), kToneMs - 20) << name;
    }
  }
}

TEST_F(AccessTest, AudioBytesOfPerAyahFilesAndItsFailures) {
  const std::string file = testhost::tone_mp3(cache, "access-ayah.mp3", fatiha_tones());
  write_ayah_file(1, 1, file);
  auto whole = audio_bytes(audio, kPerAyah, 1, 1);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, file);

  write_ayah_file(1, 2, "x");
  // resize_file extends the file with zero bytes past kMaxAudioBytes, so TooLarge is reached by
  // the file's size without writing real audio.
  fs::resize_file(folder(kPerAyah) / "001002.mp3", kMaxAudioBytes + 1);
  auto large = audio_bytes(audio, kPerAyah, 1, 2);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().code(), ErrorCode::TooLarge);

  // A per-surah "MP3" without frames.
  write_timing_of_fatiha(fatiha_timing());
  // Fifty thousand bytes with no MP3 frame make audio_bytes fail with NotMp3 once the timing lets
  // it look for the span.
  std::ofstream(folder(kPerSurah) / "001.mp3") << std::string(50'000, 'z');
  auto text = audio_bytes(audio, kPerSurah, 1, 3);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code(), ErrorCode::NotMp3);

  auto bad = audio_bytes(audio, kPerSurah, 2, 300);
  ASSERT_FALSE(bad);
  expect_error(bad.error(), ErrorCode::Invalid, "bad ayah");
}

TEST_F(AccessTest, RemoveReciterWaitsForItsDownloadThenDeletesFolderAndRecord) {
  write_fatiha();
  write_timing_of_fatiha(fatiha_timing());
  {
    auto conn = store.db->lock();
    ASSERT_TRUE(write_recitation_source(**conn, *find_reciter(kPerSurah)));
    ASSERT_TRUE(write_recitation_source(**conn, *find_reciter(kPerAyah)));
  }
  AudioJobs jobs;
  // The job loops until its stop token is requested and only then calls finish, so it stays
  // running until the test calls stop().
  ASSERT_TRUE(jobs.start(kPerSurah, [&jobs](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(5ms);
    jobs.finish();
  }));
  // A running download for this reciter refuses removal with StopDownloadFirst and an empty
  // message, and leaves its files and its record in place.
  auto refused = remove_reciter(jobs, *store.db, audio, kPerSurah);
  ASSERT_FALSE(refused);
  expect_error(refused.error(), ErrorCode::StopDownloadFirst, "");
  EXPECT_TRUE(fs::exists(folder(kPerSurah) / "001.mp3"));
  EXPECT_TRUE(fs::exists(folder(kPerSurah) / "timing.json"));
  EXPECT_TRUE(source_row(kPerSurah));

  // Another reciter's job does not matter: this one has no folder, only its record.
  ASSERT_TRUE(remove_reciter(jobs, *store.db, audio, kPerAyah));
  EXPECT_FALSE(source_row(kPerAyah));
  EXPECT_TRUE(source_row(kPerSurah));

  jobs.stop();
  while (jobs.running()) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(remove_reciter(jobs, *store.db, audio, kPerSurah));
  EXPECT_FALSE(fs::exists(folder(kPerSurah)));
  EXPECT_FALSE(source_row(kPerSurah));
  // Only the reciter's own folder is deleted; the audio root stays.
  EXPECT_TRUE(fs::exists(audio));

  // An id outside the catalogue is refused as UnknownReciter, here one that would lead outside the
  // audio folder if it were joined as a path.
  auto unknown = remove_reciter(jobs, *store.db, audio, "../user");
  ASSERT_FALSE(unknown);
  expect_error(unknown.error(), ErrorCode::UnknownReciter, "../user");
}

}  // namespace
}  // namespace lumara
