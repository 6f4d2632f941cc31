/*
 * Each command takes the connection from DbState's lock, reads or writes the user tables and turns
 * the rows into JSON for the page. page_of and bookmark_id are the shared lookups. page_of both
 * checks that an ayah exists and yields its page, and it is called inside the same transaction as
 * the write it guards, so the check and the write see the same data.
 */
#include "core/user_data.h"

#include <optional>

#include "core/json_text.h"
#include "core/reading.h"
#include "util/time.h"

namespace lumara {
namespace {

// Lengths are in bytes, not characters: a key of 1 to 64 bytes and a value of up to 4096 bytes
// pass, so an empty key or a 4097-byte value is refused.
bool setting_fits(const std::string& key, const std::string& value) {
  return !key.empty() && key.size() <= kSettingKeyMax && value.size() <= kSettingValueMax;
}

// The page of an ayah that exists, or the `invalid` error "no such ayah". The statement
// is finished before this returns.
Result<std::int64_t> page_of(Connection& db, std::uint16_t surah, std::uint16_t ayah) {
  auto stmt = db.query("SELECT page FROM ayat WHERE surah = ?1 AND ayah = ?2", surah, ayah);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(CoreError::invalid("no such ayah"));
  return stmt->integer(0);
}

// The id of the bookmark on an ayah, if there is one. The statement is finished before
// this returns.
Result<std::optional<std::int64_t>> bookmark_id(Connection& db, std::uint16_t surah,
                                                std::uint16_t ayah) {
  auto stmt = db.query("SELECT id FROM bookmarks WHERE surah = ?1 AND ayah = ?2", surah, ayah);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // No row is not an error here: it is the empty optional that tells toggle_bookmark to insert.
  if (!*row) return std::optional<std::int64_t>{};
  auto id = stmt->integer(0);
  if (!id) return fail(id.error());
  return std::optional<std::int64_t>{*id};
}

}  // namespace

Result<Json> bookmarks(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->query(
      "SELECT id, surah, ayah, page, note, created_at FROM bookmarks ORDER BY id DESC");
  if (!stmt) return fail(stmt.error());
  Json out = Json::array();
  // The callback runs once per row. The first column read that fails ends the walk, and its error
  // becomes the command's.
  auto walked = stmt->each([&]() -> Result<void> {
    auto id = stmt->integer(0);
    auto surah = stmt->integer(1);
    auto ayah = stmt->integer(2);
    auto page = stmt->integer(3);
    auto note = stmt->text(4);
    auto created = stmt->text(5);
    if (auto e = first_error(id, surah, ayah, page, note, created)) return fail(*e);
    out.push_back(Json{{"id", *id},
                       {"surah", *surah},
                       {"ayah", *ayah},
                       {"page", *page},
                       {"note", *note},
                       {"created_at", *created}});
    return {};
  });
  if (!walked) return fail(walked.error());
  return out;
}

Result<Json> toggle_bookmark(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;
  bool added = false;
  // One write transaction begun as a writer, so that it waits out another process's write
  // instead of failing at once; every read inside it ends before the next write.
  auto done = c.transaction([&]() -> Result<void> {
    auto existing = bookmark_id(c, surah, ayah);
    if (!existing) return fail(existing.error());
    // A bookmark already there is deleted and added stays false, so the toggle answers false. The
    // ayah's existence is not checked on this path.
    if (*existing) return c.run("DELETE FROM bookmarks WHERE id = ?1", **existing);
    // The page is stored with the new bookmark, so bookmarks list their page without a join on
    // ayat.
    auto page = page_of(c, surah, ayah);
    if (!page) return fail(page.error());
    added = true;
    return c.run("INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (?1, ?2, ?3, ?4)",
                 surah, ayah, *page, local_now_rfc3339());
  });
  if (!done) return fail(done.error());
  // The bool becomes JSON true when a bookmark was added and false when one was removed.
  return added;
}

Result<Json> remove_bookmark(DbState& db, std::int64_t id) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // Deleting an id that is not there changes nothing and is still answered with null.
  if (auto done = (*conn)->run("DELETE FROM bookmarks WHERE id = ?1", id); !done)
    return fail(done.error());
  return nullptr;
}

Result<RawJson> starred(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // The current translation key picks which translation is joined. The LEFT JOIN with coalesce
  // gives an empty translation for an ayah it lacks, instead of dropping the star.
  auto key = current_translation_key(**conn);
  if (!key) return fail(key.error());
  auto stmt = (*conn)->query(
      "SELECT st.surah, st.ayah, a.text, coalesce(t.text, ''), st.created_at FROM starred st "
      "JOIN ayat a ON a.surah = st.surah AND a.ayah = st.ayah "
      "LEFT JOIN translations t ON t.key = ?1 AND t.surah = st.surah AND t.ayah = st.ayah "
      // Newest first by the instant: the texts carry the local offset of their time, which
      // changes with the time zone, so the texts themselves do not sort by time.
      "ORDER BY julianday(st.created_at) DESC, st.rowid DESC",
      *key);
  if (!stmt) return fail(stmt.error());
  JsonText out;
  out.begin_array();
  auto walked = stmt->each([&]() -> Result<void> {
    auto surah = stmt->integer(0);
    auto ayah = stmt->integer(1);
    // The text views are written into out inside the callback, before the walk steps to the next
    // row.
    auto arabic = stmt->text_view(2);
    auto translation = stmt->text_view(3);
    auto created = stmt->text_view(4);
    if (auto e = first_error(surah, ayah, arabic, translation, created)) return fail(*e);
    out.begin_object().key("surah").value(*surah).key("ayah").value(*ayah);
    out.key("arabic").value(*arabic).key("translation").value(*translation);
    out.key("created_at").value(*created).end_object();
    return {};
  });
  if (!walked) return fail(walked.error());
  out.end_array();
  return RawJson{out.take()};
}

Result<Json> toggle_star(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;
  bool added = false;
  // Deletes first and looks at what changed, so removing a star takes one statement and no read.
  auto done = c.transaction([&]() -> Result<void> {
    if (auto removed = c.run("DELETE FROM starred WHERE surah = ?1 AND ayah = ?2", surah, ayah);
        !removed)
      return removed;
    // sqlite3_changes counts the rows of the last finished INSERT, UPDATE or DELETE on this
    // connection, here the DELETE above. A count above zero means a star was removed, and added
    // stays false.
    if (sqlite3_changes(c.raw()) > 0) return {};
    // Only a place that exists is starred: a star elsewhere would be an orphan row.
    if (auto page = page_of(c, surah, ayah); !page) return fail(page.error());
    added = true;
    return c.run("INSERT INTO starred (surah, ayah, created_at) VALUES (?1, ?2, ?3)", surah, ayah,
                 local_now_rfc3339());
  });
  if (!done) return fail(done.error());
  return added;
}

Result<Json> settings(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // ORDER BY key compares bytes (the BINARY collation), which is the order wanted.
  auto stmt = (*conn)->query("SELECT key, value FROM settings ORDER BY key");
  if (!stmt) return fail(stmt.error());
  Json out = Json::object();
  auto walked = stmt->each([&]() -> Result<void> {
    auto key = stmt->text(0);
    auto value = stmt->text(1);
    if (auto e = first_error(key, value)) return fail(*e);
    // Rows arrive in key order, and each key becomes a member holding its value as a string.
    out[*key] = *value;
    return {};
  });
  if (!walked) return fail(walked.error());
  return out;
}

Result<void> store_setting(Connection& db, const std::string& key, const std::string& value) {
  // Checked here too, since callers that already hold the connection reach this without
  // set_setting.
  if (!setting_fits(key, value)) return fail(CoreError::invalid("bad setting"));
  return db.run("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
}

Result<Json> set_setting(DbState& db, const std::string& key, const std::string& value) {
  // Refused before waiting for the lock.
  if (!setting_fits(key, value)) return fail(CoreError::invalid("bad setting"));
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  if (auto stored = store_setting(**conn, key, value); !stored) return fail(stored.error());
  return nullptr;
}

Result<Json> last_read(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // last_read keeps a single row with id 1, which INSERT OR REPLACE in set_last_read overwrites.
  auto stmt = (*conn)->query("SELECT surah, ayah FROM last_read WHERE id = 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // Nothing read yet gives JSON null rather than an error.
  if (!*row) return Json(nullptr);
  auto surah = stmt->integer(0);
  auto ayah = stmt->integer(1);
  if (auto e = first_error(surah, ayah)) return fail(*e);
  return Json{{"surah", *surah}, {"ayah", *ayah}};
}

Result<Json> set_last_read(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;
  auto done = c.transaction([&]() -> Result<void> {
    // Checked inside the transaction: a missing ayah fails it and nothing is written.
    if (auto page = page_of(c, surah, ayah); !page) return fail(page.error());
    return c.run(
        "INSERT OR REPLACE INTO last_read (id, surah, ayah, updated_at) VALUES (1, ?1, ?2, ?3)",
        surah, ayah, local_now_rfc3339());
  });
  if (!done) return fail(done.error());
  return nullptr;
}

}  // namespace lumara
