#include "search/history.h"

#include "search/query.h"
#include "search/search.h"
#include "util/time.h"

namespace lumara {
namespace {

constexpr std::string_view kForget = "DELETE FROM search_history WHERE query = ?1";
constexpr std::string_view kRemember =
    "INSERT INTO search_history (query, searched_at) VALUES (?1, ?2)";
constexpr std::string_view kKeepLatest =
    "DELETE FROM search_history WHERE id NOT IN "
    "(SELECT id FROM search_history ORDER BY id DESC LIMIT ?1)";
constexpr std::string_view kHistory = "SELECT query FROM search_history ORDER BY id DESC";
constexpr std::string_view kClear = "DELETE FROM search_history";

// Three statements without a transaction of their own, as each commits on its own:
// a failure part-way leaves at worst the old entry gone or 31 rows until the next one.
Result<void> remember_query(Connection& db, const std::string& query) {
  if (auto r = db.run(kForget, query); !r) return r;
  if (auto r = db.run(kRemember, query, utc_now_rfc3339()); !r) return r;
  return db.run(kKeepLatest, static_cast<std::int64_t>(kHistoryLength));
}

}  // namespace

Result<Json> search(DbState& db, const std::string& query, bool remember, std::size_t offset) {
  Result<SearchResult> result;
  {
    auto conn = db.lock();
    if (!conn) return fail(conn.error());
    result = search_text(**conn, query, offset);
    if (!result) return fail(result.error());
    // A store opened read-only keeps no history; the search itself still answers.
    if (remember && !db.read_only() && !result->hits.empty()) {
      const std::string trimmed = trim_query(query);
      if (!trimmed.empty()) {
        if (auto stored = remember_query(**conn, trimmed); !stored) return fail(stored.error());
      }
    }
  }
  return to_json(*result);
}

Result<Json> history(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare(kHistory);
  if (!stmt) return fail(stmt.error());
  Json out = Json::array();
  auto walked = stmt->each([&]() -> Result<void> {
    auto query = stmt->text(0);
    if (!query) return fail(query.error());
    out.push_back(std::move(*query));
    return {};
  });
  if (!walked) return fail(walked.error());
  return out;
}

Result<Json> clear_history(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  if (auto r = (*conn)->exec(kClear.data()); !r) return fail(r.error());
  return Json(nullptr);
}

}  // namespace lumara
