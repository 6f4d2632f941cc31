#include "core/user_data.h"

#include "core/reading.h"
#include "util/time.h"

namespace lumara {

Result<Json> bookmarks(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare(
      "SELECT id, surah, ayah, page, note, created_at FROM bookmarks ORDER BY id DESC");
  if (!stmt) return fail(stmt.error());
  Json out = Json::array();
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto id = stmt->integer(0);
    auto surah = stmt->integer(1);
    auto ayah = stmt->integer(2);
    auto page = stmt->integer(3);
    auto note = stmt->text(4);
    auto created = stmt->text(5);
    if (auto e = first_error(id, surah, ayah, page, note, created)) return fail(*e);
    out.push_back(Json{{"id", *id}, {"surah", *surah}, {"ayah", *ayah}, {"page", *page},
                       {"note", *note}, {"created_at", *created}});
  }
  return out;
}

Result<Json> toggle_bookmark(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto existing = (*conn)->prepare("SELECT id FROM bookmarks WHERE surah = ?1 AND ayah = ?2");
  if (!existing) return fail(existing.error());
  if (auto bound = existing->bind_all(surah, ayah); !bound) return fail(bound.error());
  auto found = existing->step();
  if (!found) return fail(found.error());
  if (*found) {
    auto id = existing->integer(0);
    if (!id) return fail(id.error());
    auto remove = (*conn)->prepare("DELETE FROM bookmarks WHERE id = ?1");
    if (!remove) return fail(remove.error());
    if (auto bound = remove->bind_all(*id); !bound) return fail(bound.error());
    if (auto done = remove->run(); !done) return fail(done.error());
    return false;
  }

  auto page_of = (*conn)->prepare("SELECT page FROM ayat WHERE surah = ?1 AND ayah = ?2");
  if (!page_of) return fail(page_of.error());
  if (auto bound = page_of->bind_all(surah, ayah); !bound) return fail(bound.error());
  auto has_page = page_of->step();
  if (!has_page) return fail(has_page.error());
  if (!*has_page) return fail(CoreError::invalid("no such ayah"));
  auto page = page_of->integer(0);
  if (!page) return fail(page.error());

  auto insert = (*conn)->prepare(
      "INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (?1, ?2, ?3, ?4)");
  if (!insert) return fail(insert.error());
  if (auto bound = insert->bind_all(surah, ayah, *page, local_now_rfc3339()); !bound)
    return fail(bound.error());
  if (auto done = insert->run(); !done) return fail(done.error());
  return true;
}

Result<Json> remove_bookmark(DbState& db, std::int64_t id) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare("DELETE FROM bookmarks WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(id); !bound) return fail(bound.error());
  if (auto done = stmt->run(); !done) return fail(done.error());
  return nullptr;
}

Result<Json> starred(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto key = current_translation_key(**conn);
  if (!key) return fail(key.error());
  auto stmt = (*conn)->prepare(
      "SELECT st.surah, st.ayah, a.text, coalesce(t.text, ''), st.created_at FROM starred st "
      "JOIN ayat a ON a.surah = st.surah AND a.ayah = st.ayah "
      "LEFT JOIN translations t ON t.key = ?1 AND t.surah = st.surah AND t.ayah = st.ayah "
      "ORDER BY st.created_at DESC");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(*key); !bound) return fail(bound.error());
  Json out = Json::array();
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto surah = stmt->integer(0);
    auto ayah = stmt->integer(1);
    auto arabic = stmt->text(2);
    auto translation = stmt->text(3);
    auto created = stmt->text(4);
    if (auto e = first_error(surah, ayah, arabic, translation, created)) return fail(*e);
    out.push_back(Json{{"surah", *surah}, {"ayah", *ayah}, {"arabic", std::move(*arabic)},
                       {"translation", std::move(*translation)}, {"created_at", *created}});
  }
  return out;
}

Result<Json> toggle_star(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto remove = (*conn)->prepare("DELETE FROM starred WHERE surah = ?1 AND ayah = ?2");
  if (!remove) return fail(remove.error());
  if (auto bound = remove->bind_all(surah, ayah); !bound) return fail(bound.error());
  if (auto done = remove->run(); !done) return fail(done.error());
  if (sqlite3_changes((*conn)->raw()) > 0) return false;

  auto insert = (*conn)->prepare("INSERT INTO starred (surah, ayah, created_at) VALUES (?1, ?2, ?3)");
  if (!insert) return fail(insert.error());
  if (auto bound = insert->bind_all(surah, ayah, local_now_rfc3339()); !bound) return fail(bound.error());
  if (auto done = insert->run(); !done) return fail(done.error());
  return true;
}

Result<Json> settings(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  // ORDER BY key compares bytes (the BINARY collation), which is the order wanted.
  auto stmt = (*conn)->prepare("SELECT key, value FROM settings ORDER BY key");
  if (!stmt) return fail(stmt.error());
  Json out = Json::object();
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto key = stmt->text(0);
    auto value = stmt->text(1);
    if (auto e = first_error(key, value)) return fail(*e);
    out[*key] = *value;
  }
  return out;
}

Result<void> store_setting(Connection& db, const std::string& key, const std::string& value) {
  if (key.empty() || key.size() > kSettingKeyMax || value.size() > kSettingValueMax) {
    return fail(CoreError::invalid("bad setting"));
  }
  auto stmt = db.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(key, value); !bound) return fail(bound.error());
  return stmt->run();
}

Result<Json> set_setting(DbState& db, const std::string& key, const std::string& value) {
  if (key.empty() || key.size() > kSettingKeyMax || value.size() > kSettingValueMax) {
    return fail(CoreError::invalid("bad setting"));  // refused before waiting for the lock
  }
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  if (auto stored = store_setting(**conn, key, value); !stored) return fail(stored.error());
  return nullptr;
}

Result<Json> last_read(DbState& db) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare("SELECT surah, ayah FROM last_read WHERE id = 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return Json(nullptr);
  auto surah = stmt->integer(0);
  auto ayah = stmt->integer(1);
  if (auto e = first_error(surah, ayah)) return fail(*e);
  return Json{{"surah", *surah}, {"ayah", *ayah}};
}

Result<Json> set_last_read(DbState& db, std::uint16_t surah, std::uint16_t ayah) {
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  auto stmt = (*conn)->prepare(
      "INSERT OR REPLACE INTO last_read (id, surah, ayah, updated_at) VALUES (1, ?1, ?2, ?3)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind_all(surah, ayah, local_now_rfc3339()); !bound) return fail(bound.error());
  if (auto done = stmt->run(); !done) return fail(done.error());
  return nullptr;
}

}  // namespace lumara
