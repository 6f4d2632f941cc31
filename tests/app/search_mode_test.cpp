// The command-line search: setup under SetupLock, then the search, printed as JSON.
#include "app/modes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "app/core.h"
#include "search/search.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

// Builds the shared states on a real database file at the path the program resolves inside a
// scratch folder. The resource folder is given by the test.
struct Headless {
  testing::ScratchDir dir;
  TaskPool pool{2};
  Events events;
  States states;

  // Members are built in declaration order, so dir exists before data_env reads its path. Both
  // variables are set before the constructor body resolves the paths.
  explicit Headless(const std::filesystem::path& resources)
      : resources_env("LUMARA_RESOURCES", resources.c_str()),
        data_env("XDG_DATA_HOME", (dir.path() / "data").c_str()) {
    auto paths = resolve_app_paths();
    // A path or database that cannot be resolved or opened throws, which fails the test that
    // builds this.
    if (!paths) throw std::runtime_error(paths.error().detail());
    // The database's folder is created first so the file can be made inside it.
    std::filesystem::create_directories(paths->db_path.parent_path());
    auto opened = Connection::open(paths->db_path);
    if (!opened) throw std::runtime_error(opened.error().detail());
    states = make_states(std::make_shared<DbState>(std::move(*opened)), pool, events, nullptr);
  }

  testing::ScopedEnv resources_env;
  testing::ScopedEnv data_env;
};

TEST(SearchMode, SetsUpThenPrintsTheResultIndented) {
  Headless headless(testing::data_dir().parent_path());
  std::ostringstream out;
  std::ostringstream err;
  const std::string query = "\u0642\u0644 \u0647\u0648 \u0627\u0644\u0644\u0647 \u0627\u062d\u062f";
  // The mode answers 0 on success, and the error stream is printed on failure.
  ASSERT_EQ(run_search_mode(headless.states, query, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");

  SearchResult expected;
  {
    auto conn = headless.states.db->lock();
    // The expected result comes from search_text on the same connection after the mode has
    // finished. So the printed text can be compared against its JSON form.
    auto searched = search_text(**conn, query);
    ASSERT_TRUE(searched);
    expected = *searched;
  }
  ASSERT_FALSE(expected.hits.empty());
  // The first hit of this query is surah 112.
  EXPECT_EQ(expected.hits.front().surah, 112);
  // Two spaces per level and a line end; keys in the documented order.
  EXPECT_EQ(out.str(), to_json(expected).dump(2) + "\n");
  EXPECT_TRUE(out.str().starts_with("{\n  \"hits\": [\n    {\n      \"surah\": 112,\n"))
      << out.str().substr(0, 80);
  // The setup ran: the Indonesian translation is in place. Nothing was remembered.
  auto conn = headless.states.db->lock();
  // Counts the Indonesian translation rows and the search history rows in one statement.
  auto stmt = (*conn)->prepare(
      "SELECT (SELECT count(*) FROM translations WHERE key = 'indonesian_affairs'), "
      "(SELECT count(*) FROM search_history)");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  // The Indonesian translation has all 6236 rows, and the search history is empty.
  EXPECT_EQ(*stmt->integer(0), 6236);
  EXPECT_EQ(*stmt->integer(1), 0);
}

TEST(SearchMode, SetupFailureIsReportedWithStatusOne) {
  testing::ScratchDir empty_resources;
  // An empty resource folder makes the setup fail with BundleMissing.
  Headless headless(empty_resources.path());
  std::ostringstream out;
  std::ostringstream err;
  // On a setup failure the mode answers 1 and prints nothing to out. Its message goes to err with
  // the "search failed: " prefix and ends with a line end.
  EXPECT_EQ(run_search_mode(headless.states, "mercy", out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(err.str().starts_with("search failed: BundleMissing: ")) << err.str();
  EXPECT_TRUE(err.str().ends_with("\n"));
}

TEST(SearchMode, WaitsForSetupLock) {
  testing::ScratchDir empty_resources;
  Headless headless(empty_resources.path());
  std::promise<AsyncMutex::Held> taken;
  // The callback hands its Held out through the promise, so the guard stays taken until that value
  // is reset.
  headless.states.guard->lock_then([&taken](AsyncMutex::Held held) { taken.set_value(held); });
  AsyncMutex::Held held = taken.get_future().get();

  std::atomic<bool> finished = false;
  std::ostringstream out;
  std::ostringstream err;
  std::thread mode([&] {
    run_search_mode(headless.states, "mercy", out, err);
    finished = true;
  });
  // After 200 ms the mode must still be blocked on the guard.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(finished);  // still waiting for the lock
  // Resetting Held releases the guard. The mode then goes on and ends with the missing bundle, so
  // the join returns.
  held.reset();
  mode.join();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace lumara
