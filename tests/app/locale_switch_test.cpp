/*
 * Checks the locale switch against a store that already holds the imported Arabic and simple text.
 * Each test calls set_locale on the shared states and blocks until its callback answers, through
 * switch_to. The guard, the progress events and the database connection are the state the tests
 * watch while a switch runs. An unknown locale must fail without waiting for the guard. A switch
 * to a known locale stores the locale, and its import must not keep the connection from
 * synchronous reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/core.h"
#include "core/reading.h"
#include "core/sources.h"
#include "core/user_data.h"
#include "setup/locale_switch.h"
#include "setup/text_import.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

// A store with the real text, and the services a task command needs. XDG_DATA_HOME
// and LUMARA_RESOURCES point at the scratch store and the shipped data, because the
// command resolves its paths itself.
class LocaleSwitchTest : public ::testing::Test {
 protected:
  // The environment is set before make_states and before the import, because the command reads
  // these variables itself.
  void SetUp() override {
    setenv("XDG_DATA_HOME", store.dir.path().c_str(), 1);
    setenv("LUMARA_RESOURCES", testing::data_dir().parent_path().c_str(), 1);
    auto text = read_bundle_file(store.paths, bundle_source(kTextSource));
    auto simple = read_bundle_file(store.paths, simple_text_source());
    ASSERT_TRUE(text && simple);
    ASSERT_TRUE(
        import_text(*store.db, {text->bytes, text->sha256}, {simple->bytes, simple->sha256}));
    states = make_states(store.db, pool, events, nullptr);
  }

  // Blocks until set_locale's callback hands over the result.
  Result<Json> switch_to(const std::string& locale) {
    std::promise<Result<Json>> answer;
    set_locale(states, locale, [&](Result<Json> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
  }

  testing::TempStore store;
  TaskPool pool{2};
  Events events;
  States states;
};

TEST_F(LocaleSwitchTest, UnknownLocaleFailsAtOnceEvenWhileTheLockIsHeld) {
  std::promise<void> release;
  std::promise<void> released;
  std::shared_future<void> go = release.get_future().share();
  // lock_then runs the callback while the guard is held. The callback waits on the shared future,
  // so the guard stays taken until release is set.
  states.guard->lock_then([go, &released](AsyncMutex::Held) {
    go.wait();
    released.set_value();
  });
  auto answer = switch_to("de");  // would hang if it waited for SetupLock
  release.set_value();
  // Waits for the holder's callback to finish before the test returns, because that callback
  // refers to the local promise released.
  released.get_future().wait();
  ASSERT_FALSE(answer);
  // The error object is compared in full: its code, its detail and their order.
  EXPECT_EQ(answer.error().to_json().dump(), R"({"code":"invalid","detail":"unknown locale"})");
}

TEST_F(LocaleSwitchTest, SwitchInstallsTranslationStoresLocaleAndSwitchingBackOnlyReports) {
  std::vector<std::string> steps;
  std::mutex steps_mutex;
  // Each progress event is recorded as "source/step". The mutex guards the list against events
  // arriving from pool threads.
  events.listen(kSetupProgress, [&](const std::string&, const Json& payload) {
    std::lock_guard lock(steps_mutex);
    steps.push_back(payload["source"].get<std::string>() + "/" +
                    payload["step"].get<std::string>());
  });

  ASSERT_TRUE(switch_to("en"));
  EXPECT_EQ((*settings(*store.db))["locale"], "en");
  // The first row, for surah 1 ayah 1, must now carry the English translation.
  auto rows = testing::parsed(ayat(*store.db, 1, 1, 1, false));
  ASSERT_TRUE(rows);
  EXPECT_NE((*rows)[0]["translation"].get<std::string>().find("Merciful"), std::string::npos);

  ASSERT_TRUE(switch_to("id"));
  ASSERT_TRUE(switch_to("en"));  // rows kept from before: only the steps are reported
  EXPECT_EQ((*settings(*store.db))["locale"], "en");
  std::lock_guard lock(steps_mutex);
  EXPECT_FALSE(steps.empty());
  // Each step reported on the way back to English is a translation or stems step; no text, tajweed
  // or mushaf step is reported.
  for (const auto& step : steps) {
    EXPECT_TRUE(step.ends_with("/translation") || step.ends_with("/stems")) << step;
  }
}

// The window's synchronous commands must get the connection between the import's
// transactions instead of waiting for the whole switch.
TEST_F(LocaleSwitchTest, SwitchDoesNotHoldTheDatabaseForItsWholeRun) {
  std::atomic<bool> importing = false;
  // The flag turns true with the first progress event, that is, once the import has started.
  events.listen(kSetupProgress, [&](const std::string&, const Json&) { importing = true; });

  std::promise<Result<Json>> answer;
  auto finished = answer.get_future();
  set_locale(states, "ru", [&](Result<Json> r) { answer.set_value(std::move(r)); });

  int served_during_import = 0;
  // Reads the settings every 2 ms until the switch answers. Each read takes the connection, so a
  // read that returns proves the switch let go of it.
  while (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    auto read = settings(*store.db);
    ASSERT_TRUE(read);
    // A read counts only if an import step had been reported and the switch was still running
    // after the read returned. Such a read was served between the import's transactions.
    if (importing && finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++served_during_import;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(finished.get());
  // At least two reads must have been served while the import ran.
  EXPECT_GE(served_during_import, 2);
}

}  // namespace
}  // namespace lumara
