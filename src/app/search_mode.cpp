#include "app/search_mode.h"

#include <future>

#include "search/search.h"
#include "setup/runner.h"

namespace lumara {
namespace {

// The setup's events go to the core's listeners: the mode prints no progress, only the
// wait for another process (run_headless_mode listens for that).
Result<SearchResult> set_up_and_search(DbState& db, const Events& events,
                                       const std::string& query) {
  if (auto ready = run_setup(db, events); !ready) return fail(ready.error());
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  return search_text(**conn, query);
}

}  // namespace

int run_search_mode(const States& states, const std::string& query, std::ostream& out,
                    std::ostream& err) {
  std::promise<Result<SearchResult>> finished;
  auto outcome = finished.get_future();
  states.guard->lock_then([&finished, &query, db = states.db,
                           events = states.events](AsyncMutex::Held held) {
    Result<SearchResult> result = set_up_and_search(*db, *events, query);
    held.reset();
    finished.set_value(std::move(result));
  });
  auto result = outcome.get();
  if (!result) {
    err << "search failed: " << result.error().detail() << '\n';
    return 1;
  }
  // Stored texts are UTF-8; a stray invalid byte is replaced rather than ending the run.
  out << to_json(*result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
  out.flush();
  return 0;
}

}  // namespace lumara
