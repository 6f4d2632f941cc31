// The shell's event mailbox: which events may be left out, the order of what is kept,
// and the drains the shell arranges.
#include "shell/mailbox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lumara {
namespace {

using Json = nlohmann::ordered_json;

// Builds a setup progress event keyed by "source". The mailbox keeps only the latest per source,
// so tests vary `step` to tell the kept copy from the superseded ones.
MailboxEvent setup(const std::string& source, int step) {
  return {"setup://progress", Json{{"source", source}, {"phase", "import"}, {"step", step}}};
}
// Builds an audio progress event keyed by "reciter". `done` marks which post survives coalescing.
MailboxEvent audio(const std::string& reciter, int done) {
  return {"audio://progress", Json{{"reciter", reciter}, {"done", done}, {"state", "downloading"}}};
}
// Player states carry only a sequence number, so duplicates are easy to spot. None of them may
// ever be dropped.
MailboxEvent state(int seq) {
  return {"player://state", Json{{"seq", seq}}};
}
MailboxEvent error(int seq) {
  return {"player://error", Json{{"seq", seq}}};
}
// A setup event whose name is not coalescable. Tests also use it as the end marker of a stream.
MailboxEvent waiting(int seq) {
  return {"setup://waiting", Json{{"folder", "/d"}, {"seq", seq}}};
}

// Turns each event into "name payload-dump" text so EXPECT_EQ compares name, payload and order
// together and prints a readable diff when they differ.
std::vector<std::string> shown(const std::vector<MailboxEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(event.name + " " + event.payload.dump());
  return out;
}

// One table row: a label for failure output, the posts in order, and the exact drain expected.
struct Case {
  const char* what;
  std::vector<MailboxEvent> posted;
  std::vector<MailboxEvent> drained;
};

TEST(EventMailbox, KeepsOrderAndLeavesOutOnlySupersededProgress) {
  // Worked example from the second row: text1, tajweed1, state1, text2, text3 drain as tajweed1,
  // state1, text3. The survivor sits where the latest post was made, not where the first one was.
  const std::vector<Case> cases = {
      {"order kept across names",
       {waiting(1), setup("text", 1), state(1), error(1), audio("a", 1), state(2)},
       {waiting(1), setup("text", 1), state(1), error(1), audio("a", 1), state(2)}},
      {"setup progress: the latest per source, in its own place",
       {setup("text", 1), setup("tajweed", 1), state(1), setup("text", 2), setup("text", 3)},
       {setup("tajweed", 1), state(1), setup("text", 3)}},
      {"audio progress: the latest per reciter",
       {audio("a", 1), audio("b", 1), audio("a", 2), audio("b", 2), audio("a", 3)},
       {audio("b", 2), audio("a", 3)}},
      {"player states and errors are never left out",
       {state(1), state(1), error(1), state(2), error(1), state(3)},
       {state(1), state(1), error(1), state(2), error(1), state(3)}},
      {"a name not listed as coalescable is kept every time",
       {waiting(1),
        waiting(1),
        {"other://event", Json{{"source", "text"}}},
        {"other://event", Json{{"source", "text"}}}},
       {waiting(1),
        waiting(1),
        {"other://event", Json{{"source", "text"}}},
        {"other://event", Json{{"source", "text"}}}}},
      {"progress without its key is kept",
       {{"audio://progress", Json{{"done", 1}}},
        {"audio://progress", Json{{"done", 2}}},
        {"audio://progress", Json{{"reciter", 7}}},
        {"audio://progress", Json{{"reciter", 7}}},
        {"setup://progress", Json("text")},
        {"setup://progress", Json("text")}},
       {{"audio://progress", Json{{"done", 1}}},
        {"audio://progress", Json{{"done", 2}}},
        {"audio://progress", Json{{"reciter", 7}}},
        {"audio://progress", Json{{"reciter", 7}}},
        {"setup://progress", Json("text")},
        {"setup://progress", Json("text")}}},
      {"the same key under two names are two streams",
       {setup("x", 1), audio("x", 1), setup("x", 2)},
       {audio("x", 1), setup("x", 2)}},
  };
  for (const auto& c : cases) {
    // A fresh mailbox per row, so no row's progress can supersede another's.
    EventMailbox box;
    for (const auto& event : c.posted) box.post(event.name, event.payload);
    // Drains once after all posts, so every supersession in a row happens inside a single filling.
    EXPECT_EQ(shown(box.drain()), shown(c.drained)) << c.what;
  }
}

TEST(EventMailbox, AsksForOneDrainPerFillingAndIsEmptyAfterIt) {
  EventMailbox box;
  // `post` returns true only when it finds the mailbox empty, which is when the caller must
  // arrange a drain.
  EXPECT_TRUE(box.post("player://state", Json{{"seq", 1}}));
  EXPECT_FALSE(box.post("player://state", Json{{"seq", 2}}));
  // Still false even though the name differs, because the mailbox already holds events. A filling
  // asks for one drain, not one per name.
  EXPECT_FALSE(box.post("audio://progress", Json{{"reciter", "a"}}));
  // Three events: two player states, since states never merge, plus the audio progress.
  EXPECT_EQ(box.drain().size(), 3u);
  // A second drain with nothing posted in between yields nothing. A drain empties the mailbox
  // completely.
  EXPECT_TRUE(box.drain().empty());
  // Empty again: the next post asks for a drain of its own, and nothing from before
  // the drain supersedes or comes back.
  EXPECT_TRUE(box.post("audio://progress", audio("a", 9).payload));
  EXPECT_EQ(shown(box.drain()), shown({audio("a", 9)}));
  // After the drain that returned a9, posting a10 again asks for a drain, so no entry was left
  // behind for it to supersede.
  EXPECT_TRUE(box.post("audio://progress", audio("a", 10).payload));
}

TEST(EventMailbox, PostsFromManyThreadsKeepEachThreadsOrder) {
  EventMailbox box;
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> threads;
  std::vector<MailboxEvent> drained;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&box, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread posts to its own lane and reciter, so ordering can be checked per thread
        // while the threads interleave freely.
        box.post("player://state", Json{{"lane", t}, {"seq", i}});
        box.post("audio://progress", Json{{"reciter", std::to_string(t)}, {"done", i}});
      }
    });
  }
  // Drains while the threads post, as the main loop would.
  for (int i = 0; i < 50; ++i) {
    // Drains race with the posts. Progress from one reciter may be split across several drains,
    // and the checks below must hold across those boundaries.
    for (auto& event : box.drain()) drained.push_back(std::move(event));
  }
  for (auto& thread : threads) thread.join();
  // The final drain after join collects whatever the racing drains missed.
  for (auto& event : box.drain()) drained.push_back(std::move(event));

  std::vector<int> next_state(kThreads, 0);
  // Starts at -1 so a first kept progress with done 0 still passes the strictly-greater check.
  std::vector<int> last_progress(kThreads, -1);
  for (const auto& event : drained) {
    if (event.name == "player://state") {
      const int lane = event.payload["lane"].get<int>();
      EXPECT_EQ(event.payload["seq"].get<int>(), next_state[lane]) << "lane " << lane;
      next_state[lane] = event.payload["seq"].get<int>() + 1;
    } else {
      const int lane = std::stoi(event.payload["reciter"].get<std::string>());
      // Progress may skip values, since superseded posts vanish, but must never go backwards, even
      // across drains.
      EXPECT_GT(event.payload["done"].get<int>(), last_progress[lane]);
      last_progress[lane] = event.payload["done"].get<int>();
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(next_state[t], kEach) << "every state of lane " << t;
    // The last post of each reciter must always survive, because nothing posted later supersedes
    // it.
    EXPECT_EQ(last_progress[t], kEach - 1) << "the last progress of reciter " << t;
  }
}

TEST(EventMailbox, BatchScriptHandsTheEventsToTheEntryPointInOrder) {
  // With no events there is no script at all, rather than an empty loop.
  EXPECT_EQ(batch_script({}), "");
  EventMailbox box;
  box.post("player://state", Json{{"seq", 1}});
  // The text holds a quote, a closing script tag, a line separator and an invalid byte. The
  // expectation shows the invalid byte replaced by U+FFFD.
  box.post("audio://progress", Json{{"reciter", "a"}, {"text", "\"</script>\u2028\xff"}});
  // The whole batch is JSON text inside a JS string literal for JSON.parse, hence the doubled
  // escapes. Each event is delivered in a try/catch, so a throwing listener does not stop the
  // later ones. The guard skips delivery when no listener is installed.
  EXPECT_EQ(batch_script(box.drain()),
            "for (const [name, payload] of JSON.parse(\"[[\\\"player://state\\\",{\\\"seq\\\":1}],"
            "[\\\"audio://progress\\\",{\\\"reciter\\\":\\\"a\\\",\\\"text\\\":"
            "\\\"\\\\\\\"</script>\u2028\xEF\xBF\xBD\\\"}]]\")) { try { window.__lumaraEvent && "
            "window.__lumaraEvent(name, payload); } catch (e) { console.error(e); } }");
}

}  // namespace
}  // namespace lumara
