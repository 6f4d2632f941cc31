// The engine end to end with SDL's disk driver as the sound device: what the device was
// given is read back from the file the driver writes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <variant>

#include "playback/engine.h"
#include "sound_files.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;

// What the engine reports, as the player thread would receive it: one message at a time.
struct Mailbox {
  struct Decoded {
    std::string key;
    Result<std::shared_ptr<ItemAudio>> audio;
  };
  struct Finished {};
  struct Lost {
    CoreError error;
  };
  using Message = std::variant<Decoded, Finished, Lost>;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Message> messages;

  // Appends under the lock and notifies after releasing it, so a woken take finds the message
  // already queued; all waiters are woken even though one message is added.
  void post(Message message) {
    {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(message));
    }
    changed.notify_all();
  }
  // Blocks up to within for the oldest message and removes it; the predicate form of wait_for
  // absorbs spurious wakeups and returns false only if the deque is still empty at the deadline,
  // which yields nullopt.
  std::optional<Message> take(std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, within, [&] { return !messages.empty(); })) return std::nullopt;
    Message message = std::move(messages.front());
    messages.pop_front();
    return message;
  }
  // Wires the engine's decoded, finished and lost callbacks to post; they capture this, so the
  // Mailbox must outlive the returned Engine, which each test ensures by declaring the box before
  // the engine.
  Engine engine() {
    return Engine(
        [this](std::string key, Result<std::shared_ptr<ItemAudio>> audio) {
          post(Decoded{std::move(key), std::move(audio)});
        },
        [this] { post(Finished{}); }, [this](CoreError e) { post(Lost{std::move(e)}); });
  }
};

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own scratch directory named after the test, with the capture file inside
    // it.
    dir_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    capture_ = dir_ / "played.raw";
    // Both variables must be in place before the engine opens its output; the last argument 1
    // overwrites any value already set.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
  }
  // Unsets what SetUp and the tests set, so nothing carries into the next test, then deletes the
  // directory together with the capture.
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::filesystem::remove_all(dir_);
  }
  // Reads the whole capture as raw floats in host byte order; a trailing partial float, if any, is
  // dropped by the integer division.
  std::vector<float> captured() const {
    std::ifstream in(capture_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }
  std::filesystem::path dir_, capture_;
};

// The lengths differ per file, 11,025, 11,125 and 11,225 for i = 0, 1, 2, so no two decodings are
// the same size and a wrong order or a repeated item shows up in the comparison.
TEST_F(Output, ConsecutiveAyatFollowWithoutInsertedSilence) {
  // Three per-ayah files as a reciter's would be: 22,050 Hz mono at 64 kbit/s.
  const std::vector<double> tones = {440.0, 660.0, 440.0};
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const auto wav = dir_ / ("00100" + std::to_string(i + 1) + ".wav");
    test::write_tone_wav(wav, 22'050, {tones[i]}, 22'050 / 2 + 100 * static_cast<unsigned>(i));
    files.push_back(test::encode_mp3(wav, true));
  }

  Mailbox box;
  {
    // The engine lives in this block so it is destroyed before the capture is read below.
    Engine engine = box.engine();
    ASSERT_TRUE(engine.open_output().has_value());
    ASSERT_TRUE(engine.is_open());
    ASSERT_TRUE(engine.open_output().has_value());  // idempotent
    const OutputFormat format = engine.format();
    EXPECT_GT(format.rate, 0);
    EXPECT_GT(format.channels, 0);

    std::vector<std::shared_ptr<ItemAudio>> audio(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      // All three requests go out before any reply is taken; the loop below expects the Decoded
      // messages back in request order.
      engine.prepare("r/1:" + std::to_string(i + 1), {files[i], 0, std::nullopt});
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto message = box.take();
      ASSERT_TRUE(message.has_value());
      // std::get throws if the message is not Decoded, which fails the test instead of reading the
      // wrong alternative.
      auto& decoded = std::get<Mailbox::Decoded>(*message);
      ASSERT_TRUE(decoded.audio.has_value()) << decoded.audio.error().detail();
      EXPECT_EQ(decoded.key, "r/1:" + std::to_string(i + 1));
      // Decoded audio comes out at the device rate, which the exact sample comparison below relies
      // on.
      EXPECT_EQ((*decoded.audio)->format.rate, format.rate);
      audio[i] = *decoded.audio;
    }

    // Played as the player plays a queue: the next item on each "finished".
    engine.play(audio[0]);
    EXPECT_TRUE(engine.sounding());
    // One Finished is taken per audio: with three items the first two trigger audio[1] and
    // audio[2], and the third plays nothing and leaves the engine silent.
    for (std::size_t next = 1; next <= audio.size(); ++next) {
      auto message = box.take();
      ASSERT_TRUE(message.has_value());
      ASSERT_TRUE(std::holds_alternative<Mailbox::Finished>(*message));
      if (next < audio.size()) engine.play(audio[next]);
    }
    EXPECT_FALSE(engine.sounding());
    EXPECT_FALSE(box.take(200ms).has_value()) << "finished is reported once per audio";
  }

  // The device got exactly the three decodings one after the other: not a sample of
  // silence between them.
  ASSERT_FALSE(std::filesystem::is_empty(capture_));
  const auto played = captured();
  const std::vector<float> expected = [&] {
    std::vector<float> all;
    for (const auto& file : files) {
      // The reference decodes each file at 48,000 Hz stereo, so the exact comparison assumes the
      // disk device was opened in that format.
      auto samples = decode_span({file, 0, std::nullopt}, {48'000, 2});
      all.insert(all.end(), samples->begin(), samples->end());
    }
    return all;
  }();
  // Index of the first nonzero sample, or the size when all are zero; the device's leading silence
  // differs from the decoder's.
  auto first_sound = [](const std::vector<float>& s) {
    return static_cast<std::size_t>(
        std::find_if(s.begin(), s.end(), [](float v) { return v != 0.0f; }) - s.begin());
  };
  const std::size_t lead = first_sound(expected);
  const std::size_t at = first_sound(played);
  ASSERT_GE(at, lead);
  // Aligns by first sound: if expected starts with 10 zeros and played's first nonzero is at
  // 1,010, played[1,000 + i] is compared with expected[i], and played must hold at least 1,000 +
  // expected.size() samples.
  ASSERT_GE(played.size(), at - lead + expected.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Every mismatch is counted but only the first four are reported: the fifth raises the count
    // to 5, which fails the < 5 test.
    if (played[at - lead + i] != expected[i] && ++mismatches < 5) {
      ADD_FAILURE() << "sample " << i << " of " << expected.size() << ": " << played[at - lead + i]
                    << " instead of " << expected[i];
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // Whatever the device wrote after the expected span, while the engine sat idle, must be exact
  // silence.
  for (std::size_t i = at - lead + expected.size(); i < played.size(); ++i) {
    ASSERT_EQ(played[i], 0.0f) << "after the end at " << i;
  }
}

TEST_F(Output, PausedOrEmptyWritesSilenceAndResumesInPlace) {
  const auto wav = dir_ / "tone.wav";
  test::write_tone_wav(wav, 22'050, {440.0}, 22'050 / 4);
  const auto mp3 = test::encode_mp3(wav, true);
  Mailbox box;
  std::vector<float> expected;
  {
    Engine engine = box.engine();
    ASSERT_TRUE(engine.open_output().has_value());
    engine.prepare("r/1:1", {mp3, 0, std::nullopt});
    auto message = box.take();
    ASSERT_TRUE(message.has_value());
    // Dereferencing the Result assumes decoding succeeded; expected holds the decoded samples in
    // device format.
    auto audio = *std::get<Mailbox::Decoded>(*message).audio;
    expected = audio->samples;
    std::this_thread::sleep_for(100ms);  // nothing current: silence
    // Pausing first makes play install the audio without advancing it, so the 150 ms below add
    // only silence.
    engine.set_playing(false);
    engine.play(audio);
    std::this_thread::sleep_for(150ms);  // paused: silence, the position stays
    // Audio that is paused still counts as sounding.
    EXPECT_TRUE(engine.sounding());
    engine.set_playing(true);
    message = box.take();
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(std::holds_alternative<Mailbox::Finished>(*message));
    std::this_thread::sleep_for(300ms);  // its last 100 ms are still due after "finished"
    // Drops the current audio once the wait has let its end reach the device.
    engine.silence();
    EXPECT_FALSE(engine.sounding());
  }
  const auto played = captured();
  std::vector<float> sound;
  // Zero samples are removed from both sides because the amount of silence depends on timing; what
  // remains must be the audio exactly once and in order.
  for (float v : played) {
    if (v != 0.0f) sound.push_back(v);
  }
  std::vector<float> expected_sound;
  for (float v : expected) {
    if (v != 0.0f) expected_sound.push_back(v);
  }
  EXPECT_EQ(sound, expected_sound) << "the whole audio, once, from its start";
  // 2 * 48,000 * 20 / 100 = 19,200 samples, 200 ms of 48 kHz stereo, which is below the 250 ms
  // slept before and during the pause and leaves slack for timing.
  EXPECT_GT(played.size(), expected.size() + 2 * 48'000 * 20 / 100) << "silence while paused";
}

TEST_F(Output, ARemovedDeviceIsReportedAndOpenedAnew) {
  Mailbox box;
  Engine engine = box.engine();
  ASSERT_TRUE(engine.open_output().has_value());
  // SDL announces a lost device with this event; the engine's id is not public, so it is
  // sent for every id SDL could have given it (the others are not the engine's).
  for (Uint32 id = 1; id <= 16; ++id) {
    // Zero-initialized so unused event fields are defined; iscapture 0 marks an output device.
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = id;
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
  }
  // Sixteen removal events are pushed but only the one matching the engine's device may produce a
  // Lost message.
  auto message = box.take(2s);
  ASSERT_TRUE(message.has_value());
  const auto* lost = std::get_if<Mailbox::Lost>(&*message);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->error.code(), ErrorCode::Io);
  EXPECT_EQ(lost->error.detail(), "audio output: device removed");
  EXPECT_FALSE(engine.is_open());
  // No second Lost may follow, although sixteen removal events were pushed.
  EXPECT_FALSE(box.take(100ms).has_value()) << "reported once";

  // Opening again after the loss succeeds, with the disk driver still selected.
  ASSERT_TRUE(engine.open_output().has_value());
  EXPECT_TRUE(engine.is_open());
}

TEST_F(Output, WithoutAUsableDriverOpeningFailsWithIo) {
  // Replaces SetUp's disk driver with a name SDL cannot find; TearDown unsets it.
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  Mailbox box;
  Engine engine = box.engine();
  const auto opened = engine.open_output();
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().code(), ErrorCode::Io);
  EXPECT_TRUE(opened.error().detail().starts_with("audio output: ")) << opened.error().detail();
  EXPECT_FALSE(engine.is_open());
  std::cout << opened.error().detail() << "\n";
  // Nothing is decoded without an output to decode for; the request waits for one.
  engine.prepare("r/1:1", {dir_ / "none.mp3", 0, std::nullopt});
  EXPECT_FALSE(box.take(100ms).has_value());
}

}  // namespace
}  // namespace lumara
