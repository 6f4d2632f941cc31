// The player's decisions without sound: each case brings a PlayerCore to a situation,
// sends one message and checks the effects it asks for (in order) and the state it
// reports afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "playback/player_core.h"

namespace lumara {
namespace {

using Steps = std::function<void(PlayerCore&)>;
using Act = std::function<Effects(PlayerCore&)>;

// Plain ayat carry false as their last field; intro items pass ayah 0 with true, and their key is
// the reciter's 1:1 whatever the surah, as KeysAndReportedState checks.
QueueItem ayah(std::uint16_t surah, std::uint16_t n) {
  return {surah, n, false};
}
QueueItem intro(std::uint16_t surah) {
  return {surah, 0, true};
}

// A fake decoding of 96 samples at 48,000 Hz with 2 channels, that is 48 frames; its key is what
// tells the core which item arrived.
std::shared_ptr<ItemAudio> audio(std::string key) {
  auto out = std::make_shared<ItemAudio>();
  out->key = std::move(key);
  out->format = {48000, 2};
  out->samples.assign(96, 0.25f);
  return out;
}

// The success outcome for opening the output, passed to set_queue; the failing case passes
// fail(no_device) instead.
const Result<void> kOpen{};

// The effects as short words, diagnostic lines left out.
std::vector<std::string> described(const Effects& effects) {
  // Maps each effect alternative to a word; effect::Log matches no branch and adds nothing, and
  // errors are rendered through to_json().dump() so expected strings compare exact JSON.
  std::vector<std::string> out;
  for (const auto& effect : effects) {
    std::visit(
        [&out](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, effect::Silence>) out.push_back("silence");
          if constexpr (std::is_same_v<T, effect::Prepare>) out.push_back("prepare " + e.key);
          if constexpr (std::is_same_v<T, effect::Sound>) out.push_back("sound " + e.audio->key);
          if constexpr (std::is_same_v<T, effect::EmitState>) out.push_back("state");
          if constexpr (std::is_same_v<T, effect::EmitError>) {
            out.push_back("error " + e.error.to_json().dump());
          }
        },
        effect);
  }
  return out;
}

// Keeps only the Log texts, in the order emitted, which described leaves out.
std::vector<std::string> logged(const Effects& effects) {
  std::vector<std::string> out;
  for (const auto& effect : effects) {
    if (const auto* line = std::get_if<effect::Log>(&effect)) out.push_back(line->text);
  }
  return out;
}

// Reciter "r" and the queue 2:1, 2:2, 2:3 from 0, with 2:1 sounding.
void sounding_first_of_three(PlayerCore& core, bool repeat = false) {
  // After set_queue the ready for r/2:1 makes it sound at once; 2:2 has been requested but not
  // delivered, and repeat makes the queue loop.
  core.set_reciter("r");
  core.set_queue({ayah(2, 1), ayah(2, 2), ayah(2, 3)}, 0, repeat, false, kOpen);
  core.ready(audio("r/2:1"));
}

// ... then 2:2 prepared and 2:1 played to its end, 2:3 too: the queue has ended.
void ended_queue(PlayerCore& core) {
  // Trace: 2:2 arrives and is cached; finished sounds 2:2 and requests 2:3; 2:3 arrives; finished
  // sounds 2:3; the last finished on the final item of a plain queue ends it.
  sounding_first_of_three(core);
  core.ready(audio("r/2:2"));
  core.finished();
  core.ready(audio("r/2:3"));
  core.finished();
  core.finished();
}

// before brings the core into the situation and its effects are discarded; only the effects
// returned by act are compared.
struct Case {
  const char* name;
  Steps before;
  Act act;
  std::vector<std::string> effects;
  PlayerState state;  // index, count, playing, loading, ended, idle
};

// The state is compared as dumped JSON, so a mismatch prints every field, and SCOPED_TRACE names
// the failing case.
void run(const Case& c) {
  SCOPED_TRACE(c.name);
  PlayerCore core;
  c.before(core);
  const Effects effects = c.act(core);
  EXPECT_EQ(described(effects), c.effects);
  EXPECT_EQ(core.state().to_json().dump(), c.state.to_json().dump());
}

TEST(PlayerCore, SettingTheQueue) {
  const CoreError no_device = CoreError::io("audio output: no output device");
  const Case cases[] = {
      {"a new queue starts its item and prepares the next",
       [](PlayerCore& core) { core.set_reciter("r"); },
       [](PlayerCore& core) {
         // Effects come in a fixed order, silence, the current item's prepare, the next item's
         // prepare, then state; loading stays true until the current audio arrives.
         return core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       {"silence", "prepare r/2:1", "prepare r/2:2", "state"},
       {0, 2, true, true, false, false}},
      {"a start beyond the end starts at the last item",
       [](PlayerCore& core) { core.set_reciter("r"); },
       [](PlayerCore& core) {
         // Start 9 in a three-item queue is clamped to index 2; as the last item of a plain queue
         // it has no next, so only r/2:3 is requested.
         return core.set_queue({ayah(2, 1), ayah(2, 2), ayah(2, 3)}, 9, false, false, kOpen);
       },
       {"silence", "prepare r/2:3", "state"},
       {2, 3, true, true, false, false}},
      {"an empty queue is idle at 0",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.set_queue({}, 5, true, false, kOpen); },
       {"silence", "state"},
       {0, 0, false, false, false, true}},
      {"keepCurrent with the sounding item at start goes on without a break",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) {
         // keepCurrent is the fourth argument; with 2:1 still at the start no silence is issued,
         // loading stays false and only r/3:1 is requested as the new next.
         return core.set_queue({ayah(2, 1), ayah(3, 1)}, 0, false, true, kOpen);
       },
       {"prepare r/3:1", "state"},
       {0, 2, true, false, false, false}},
      {"keepCurrent with another item at start restarts",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) {
         // Start 1 is 3:1, not the sounding 2:1, so the sound is cut and 3:1 requested; in a
         // two-item plain queue it has no next.
         return core.set_queue({ayah(2, 1), ayah(3, 1)}, 1, false, true, kOpen);
       },
       {"silence", "prepare r/3:1", "state"},
       {1, 2, true, true, false, false}},
      {"keepCurrent matches the intro flag too",
       [](PlayerCore& core) {
         // The queued ayah(2, 0) is not an intro, so the later intro(2) differs in its flag
         // although surah and number match, and it restarts, requesting r/1:1.
         core.set_reciter("r");
         core.set_queue({ayah(2, 0)}, 0, false, false, kOpen);
         core.ready(audio("r/2:0"));
       },
       [](PlayerCore& core) { return core.set_queue({intro(2)}, 0, false, true, kOpen); },
       {"silence", "prepare r/1:1", "state"},
       {0, 1, true, true, false, false}},
      {"without keepCurrent the same item starts again",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) {
         // With keepCurrent false the sounding 2:1 is cut and requested again even though it was
         // already playing.
         return core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       {"silence", "prepare r/2:1", "state"},  // 2:2 is being prepared already
       {0, 2, true, true, false, false}},
      {"keepCurrent while nothing sounds starts the item",
       [](PlayerCore& core) { core.set_reciter("r"); },
       [](PlayerCore& core) { return core.set_queue({ayah(2, 1)}, 0, false, true, kOpen); },
       {"silence", "prepare r/2:1", "state"},
       {0, 1, true, true, false, false}},
      {"an output that cannot open is reported and the queue stays",
       [](PlayerCore& core) { core.set_reciter("r"); },
       [no_device](PlayerCore& core) {
         // A failed output open emits the error and keeps the queue at index 1, but requests
         // nothing and leaves playing and loading false.
         return core.set_queue({ayah(2, 1), ayah(2, 2)}, 1, false, false, fail(no_device));
       },
       {"silence", R"(error {"code":"io","detail":"audio output: no output device"})", "state"},
       {1, 2, false, false, false, false}},
  };
  // Each case runs on a fresh PlayerCore.
  for (const auto& c : cases) run(c);
}

TEST(PlayerCore, MovingThroughTheQueue) {
  const Case cases[] = {
      {"next with its audio prepared sounds at once",
       [](PlayerCore& core) {
         // 2:2 is cached before next, so it sounds straight from the cache with loading false, and
         // 2:3 becomes the next request.
         sounding_first_of_three(core);
         core.ready(audio("r/2:2"));
       },
       [](PlayerCore& core) { return core.next(); },
       {"silence", "sound r/2:2", "prepare r/2:3", "state"},
       {1, 3, true, false, false, false}},
      {"next on the last item of a plain queue does nothing",
       [](PlayerCore& core) {
         // Two nexts move to 2:3, still loading; a third next in a plain queue returns no effects
         // and changes no state.
         sounding_first_of_three(core);
         core.next();
         core.next();
       },
       [](PlayerCore& core) { return core.next(); },
       {},
       {2, 3, true, true, false, false}},
      {"next on the last item of a looping queue goes to the first",
       [](PlayerCore& core) {
         // In a looping queue next from index 2 wraps to 0, which is still loading.
         sounding_first_of_three(core, true);
         core.next();
         core.next();
       },
       [](PlayerCore& core) { return core.next(); },
       {"silence", "state"},  // 2:1 is being prepared since 2:3 started
       {0, 3, true, true, false, false}},
      {"previous on the first item of a plain queue stays and restarts it",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.previous(); },
       {"silence", "prepare r/2:1", "state"},
       {0, 3, true, true, false, false}},
      {"previous on the first item of a looping queue goes to the last",
       [](PlayerCore& core) { sounding_first_of_three(core, true); },
       [](PlayerCore& core) { return core.previous(); },
       {"silence", "prepare r/2:3", "prepare r/2:1", "state"},
       {2, 3, true, true, false, false}},
      {"previous on an empty queue does nothing",
       [](PlayerCore&) {},
       [](PlayerCore& core) { return core.previous(); },
       {},
       {0, 0, false, false, false, true}},
      {"the end of an item starts the next one",
       [](PlayerCore& core) {
         // With 2:2 cached the end of 2:1 sounds it directly, without a silence effect, and
         // requests 2:3.
         sounding_first_of_three(core);
         core.ready(audio("r/2:2"));
       },
       [](PlayerCore& core) { return core.finished(); },
       {"sound r/2:2", "prepare r/2:3", "state"},
       {1, 3, true, false, false, false}},
      {"the end of the last item of a plain queue ends it",
       [](PlayerCore& core) {
         // When the last item of a plain queue finishes only a state effect is issued: ended
         // becomes true and playing false.
         sounding_first_of_three(core);
         core.next();
         core.next();
         core.ready(audio("r/2:3"));
       },
       [](PlayerCore& core) { return core.finished(); },
       {"state"},
       {2, 3, false, false, true, false}},
      {"the end of the last item of a looping queue wraps to the first",
       [](PlayerCore& core) {
         // 2:1 arrives as the wrapped next of 2:3 and is cached, so finishing 2:3 sounds it at
         // index 0 with no new request.
         sounding_first_of_three(core, true);
         core.next();
         core.next();
         core.ready(audio("r/2:3"));
         core.ready(audio("r/2:1"));
       },
       [](PlayerCore& core) { return core.finished(); },
       {"sound r/2:1", "state"},  // 2:2 is still being prepared
       {0, 3, true, false, false, false}},
      {"an end reported after the audio was replaced is ignored",
       [](PlayerCore& core) {
         // The finished belongs to 2:1, which next has already replaced while 2:2 loads, so it
         // yields no effects.
         sounding_first_of_three(core);
         core.next();  // 2:2 is loading
       },
       [](PlayerCore& core) { return core.finished(); },
       {},
       {1, 3, true, true, false, false}},
      {"play after the end starts again at the first item",
       [](PlayerCore& core) { ended_queue(core); },
       [](PlayerCore& core) { return core.play(); },
       {"prepare r/2:1", "prepare r/2:2", "state"},
       {0, 3, true, true, false, false}},
      {"pause keeps the audio",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.pause(); },
       {"state"},
       {0, 3, false, false, false, false}},
      {"play after pause resumes without starting again",
       [](PlayerCore& core) {
         // Play after pause only reports state: no sound or prepare effect, since the paused audio
         // resumes in place.
         sounding_first_of_three(core);
         core.pause();
       },
       [](PlayerCore& core) { return core.play(); },
       {"state"},
       {0, 3, true, false, false, false}},
      {"audio that arrives while paused waits in the cache for play",
       [](PlayerCore& core) {
         // Audio arriving while paused is held in the cache; the later play sounds it without
         // requesting it again.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1)}, 0, false, false, kOpen);
         core.pause();
         core.ready(audio("r/2:1"));
       },
       [](PlayerCore& core) { return core.play(); },
       {"sound r/2:1", "state"},
       {0, 1, true, false, false, false}},
      {"play with an empty queue does nothing",
       [](PlayerCore&) {},
       [](PlayerCore& core) { return core.play(); },
       {},
       {0, 0, false, false, false, true}},
      {"stop empties the queue and silences",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.stop(); },
       {"silence", "state"},
       {0, 0, false, false, false, true}},
      {"stop after the end clears ended",
       [](PlayerCore& core) { ended_queue(core); },
       [](PlayerCore& core) { return core.stop(); },
       {"silence", "state"},
       {0, 0, false, false, false, true}},
  };
  for (const auto& c : cases) run(c);
}

TEST(PlayerCore, ReciterAndDecodedAudio) {
  // Coded errors dump their detail prefixed with the code name, as in "NotDownloaded: 2:1",
  // whereas io errors keep their detail as given.
  const CoreError missing_2_1 = CoreError::coded(ErrorCode::NotDownloaded, "2:1");
  const CoreError missing_1_1 = CoreError::coded(ErrorCode::NotDownloaded, "1:1");
  const CoreError bad_file = CoreError::coded(ErrorCode::NotMp3, "nothing decoded");
  // Setting the same reciter again yields no effects; a new reciter lets r/2:1 keep sounding and
  // only requests the next item again under s.
  const Case cases[] = {
      {"the same reciter again changes nothing",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.set_reciter("r"); },
       {},
       {0, 3, true, false, false, false}},
      {"a new reciter leaves the sounding item and prepares the next anew",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.set_reciter("s"); },
       {"prepare s/2:2"},
       {0, 3, true, false, false, false}},
      {"a new reciter while the item loads asks for its audio anew",
       [](PlayerCore& core) {
         // While the current item still loads a reciter change requests both the current and next
         // items under s, without silence or a state effect.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       [](PlayerCore& core) { return core.set_reciter("s"); },
       {"prepare s/2:1", "prepare s/2:2"},
       {0, 2, true, true, false, false}},
      {"the old reciter's audio arriving late does not sound",
       [](PlayerCore& core) {
         // The late r/2:1 matches neither awaited key under reciter s, so it yields no effects and
         // loading stays true.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1)}, 0, false, false, kOpen);
         core.set_reciter("s");
       },
       [](PlayerCore& core) { return core.ready(audio("r/2:1")); },
       {},
       {0, 1, true, true, false, false}},
      {"the awaited audio sounds on arrival",
       [](PlayerCore& core) {
         // The awaited audio sounds on arrival and clears loading; the prefetch case below shows a
         // non-current arrival yields nothing.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       [](PlayerCore& core) { return core.ready(audio("r/2:1")); },
       {"sound r/2:1", "state"},
       {0, 2, true, false, false, false}},
      {"a prefetched audio waits in the cache",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) { return core.ready(audio("r/2:2")); },
       {},
       {0, 3, true, false, false, false}},
      {"an intro plays 1:1 and is skipped when that file is missing",
       [](PlayerCore& core) {
         // A NotDownloaded failure of r/1:1 while the intro is current moves to index 1 with no
         // silence or error, and r/2:2 is requested as its next.
         core.set_reciter("r");
         core.set_queue({intro(2), ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       [missing_1_1](PlayerCore& core) { return core.failed("r/1:1", missing_1_1); },
       {"prepare r/2:2", "state"},  // 2:1 is being prepared already
       {1, 3, true, true, false, false}},
      {"an intro that fails otherwise is an error",
       [](PlayerCore& core) {
         // Any other failure of the intro's file stops playback with silence and an error, keeping
         // index 0.
         core.set_reciter("r");
         core.set_queue({intro(2), ayah(2, 1)}, 0, false, false, kOpen);
       },
       [bad_file](PlayerCore& core) { return core.failed("r/1:1", bad_file); },
       {"silence", R"(error {"code":"not_mp3","detail":"NotMp3: nothing decoded"})", "state"},
       {0, 2, false, false, false, false}},
      {"a looping queue of intros alone reports the missing file instead of circling",
       [](PlayerCore& core) {
         // Both intros are keyed r/1:1, so skipping would only land on another missing file; the
         // looping queue reports the error instead.
         core.set_reciter("r");
         core.set_queue({intro(2), intro(3)}, 0, true, false, kOpen);
       },
       [missing_1_1](PlayerCore& core) { return core.failed("r/1:1", missing_1_1); },
       {"silence", R"(error {"code":"not_downloaded","detail":"NotDownloaded: 1:1"})", "state"},
       {0, 2, false, false, false, false}},
      {"the current item failing stops playing and keeps the queue",
       [](PlayerCore& core) {
         // A failure of the current item cuts the sound and emits the error, but the queue and
         // index 0 are kept.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
       },
       [missing_2_1](PlayerCore& core) { return core.failed("r/2:1", missing_2_1); },
       {"silence", R"(error {"code":"not_downloaded","detail":"NotDownloaded: 2:1"})", "state"},
       {0, 2, false, false, false, false}},
      {"play after a failure tries the same item again",
       [missing_2_1](PlayerCore& core) {
         // Play after the failure requests r/2:1 again, and loading returns to true.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
         core.failed("r/2:1", missing_2_1);
       },
       [](PlayerCore& core) { return core.play(); },
       {"prepare r/2:1", "state"},  // 2:2 is still being prepared
       {0, 2, true, true, false, false}},
      {"a failed prefetch is only logged",
       [](PlayerCore& core) { sounding_first_of_three(core); },
       [](PlayerCore& core) {
         // A failure of the next item, not the current one, yields only a Log effect, which
         // described leaves out.
         return core.failed("r/2:2", CoreError::coded(ErrorCode::NotDownloaded, "2:2"));
       },
       {},
       {0, 3, true, false, false, false}},
      {"a failed prefetch is tried again when its item starts",
       [](PlayerCore& core) {
         // The failed prefetch left no audio for 2:2, so when 2:1 finishes 2:2 is requested again
         // along with 2:3, and loading is true.
         sounding_first_of_three(core);
         core.failed("r/2:2", CoreError::coded(ErrorCode::NotDownloaded, "2:2"));
       },
       [](PlayerCore& core) { return core.finished(); },
       {"prepare r/2:2", "prepare r/2:3", "state"},
       {1, 3, true, true, false, false}},
      {"a failure while paused waits for play",
       [](PlayerCore& core) {
         // While paused a failure of the current item yields no effects, and the state shows
         // loading false.
         core.set_reciter("r");
         core.set_queue({ayah(2, 1)}, 0, false, false, kOpen);
         core.pause();
       },
       [missing_2_1](PlayerCore& core) { return core.failed("r/2:1", missing_2_1); },
       {},
       {0, 1, false, false, false, false}},
  };
  for (const auto& c : cases) run(c);
}

TEST(PlayerCore, ALostOutputStopsPlayingAndForgetsPreparedAudio) {
  const CoreError removed = CoreError::io("audio output: device removed");
  const Case cases[] = {
      {"while sounding: the error, and the queue stays",
       [](PlayerCore& core) {
         // Losing the output while sounding cuts the sound, emits the io error and keeps the queue
         // at index 0 with playing false.
         sounding_first_of_three(core);
         core.ready(audio("r/2:2"));
       },
       [removed](PlayerCore& core) { return core.lost(removed); },
       {"silence", R"(error {"code":"io","detail":"audio output: device removed"})", "state"},
       {0, 3, false, false, false, false}},
      {"while paused: silently",
       [](PlayerCore& core) {
         // While paused the loss only issues silence: no error and no state effect.
         sounding_first_of_three(core);
         core.pause();
       },
       [removed](PlayerCore& core) { return core.lost(removed); },
       {"silence"},
       {0, 3, false, false, false, false}},
  };
  for (const auto& c : cases) run(c);

  // Play afterwards decodes both items anew, for the output opened then.
  PlayerCore core;
  sounding_first_of_three(core);
  core.ready(audio("r/2:2"));
  core.lost(removed);
  // The loss empties the cache, so the cached 2:2 is dropped and play requests both the current
  // and next items again.
  EXPECT_TRUE(core.cached_keys().empty());
  EXPECT_EQ(described(core.play()),
            (std::vector<std::string>{"prepare r/2:1", "prepare r/2:2", "state"}));
}

TEST(PlayerCore, TheCacheKeepsAFewItemsAndGivesUpWhatStarts) {
  PlayerCore core;
  core.set_reciter("r");
  // Only 2:1 is awaited, so every other arrival goes to the cache.
  core.set_queue({ayah(2, 1), ayah(2, 2)}, 0, false, false, kOpen);
  for (int n = 3; n <= 8; ++n) core.ready(audio("r/2:" + std::to_string(n)));
  core.ready(audio("r/2:2"));
  // The cache is listed newest first and held four entries here: of seven arrivals, r/2:3 to r/2:5
  // have been dropped.
  EXPECT_EQ(core.cached_keys(), (std::vector<std::string>{"r/2:2", "r/2:8", "r/2:7", "r/2:6"}));
  core.ready(audio("r/2:1"));  // sounds at once, never cached
  EXPECT_TRUE(core.has_current());
  // next takes 2:2 from the cache; no request follows because it is the last item of a plain
  // queue.
  EXPECT_EQ(described(core.next()), (std::vector<std::string>{"silence", "sound r/2:2", "state"}));
  // The item that started was removed from the cache, leaving three entries.
  EXPECT_EQ(core.cached_keys(), (std::vector<std::string>{"r/2:8", "r/2:7", "r/2:6"}));
}

TEST(PlayerCore, DiagnosticLines) {
  PlayerCore core;
  core.set_reciter("r");
  // Start 9 is clamped to 2, and the line reports the clamped index and the loop.
  EXPECT_EQ(logged(core.set_queue({intro(2), ayah(2, 1), ayah(2, 2)}, 9, true, false, kOpen)),
            (std::vector<std::string>{"queue of 3 from 2, looped", "playing item 2 (2:2)"}));
  // In the looped queue next from index 2 wraps to the intro at 0, logged as surah 2, number 0.
  EXPECT_EQ(logged(core.next()), (std::vector<std::string>{"playing item 0 (2:0 basmalah)"}));
  // The missing 1:1 of the intro logs the skip, then the move to item 1.
  EXPECT_EQ(logged(core.failed("r/1:1", CoreError::coded(ErrorCode::NotDownloaded, "1:1"))),
            (std::vector<std::string>{"no basmalah file: skipped", "playing item 1 (2:1)"}));
  // 2:2 is only the next item here, so its failure is logged with its key.
  EXPECT_EQ(logged(core.failed("r/2:2", CoreError::coded(ErrorCode::NotDownloaded, "2:2"))),
            (std::vector<std::string>{"could not ready r/2:2: NotDownloaded: 2:2"}));
  // A failure of the current item logs the error as code and detail; the error effect itself is
  // not a Log and is dropped by logged.
  EXPECT_EQ(logged(core.failed("r/2:1", CoreError::coded(ErrorCode::NoTiming, "2"))),
            (std::vector<std::string>{"error NoTiming: 2"}));

  PlayerCore plain;
  plain.set_reciter("r");
  // A plain queue's line has no loop suffix.
  EXPECT_EQ(logged(plain.set_queue({ayah(1, 7)}, 0, false, false, kOpen)),
            (std::vector<std::string>{"queue of 1 from 0", "playing item 0 (1:7)"}));
  plain.ready(audio("r/1:7"));
  // Finishing the only item of a plain queue logs the end of the queue.
  EXPECT_EQ(logged(plain.finished()), (std::vector<std::string>{"queue ended"}));
}

TEST(PlayerCore, KeysAndReportedState) {
  // Keys join reciter and surah:ayah with a slash; 255 shows the number written in plain decimal.
  EXPECT_EQ(item_key("r", ayah(2, 255)), "r/2:255");
  EXPECT_EQ(item_key("r", intro(9)), "r/1:1");
  // The JSON fields appear in the order index, count, playing, loading, ended, idle.
  EXPECT_EQ((PlayerState{3, 7, true, false, false, false}.to_json().dump()),
            R"({"index":3,"count":7,"playing":true,"loading":false,"ended":false,"idle":false})");
}

}  // namespace
}  // namespace lumara
