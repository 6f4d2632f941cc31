/*
 * Checks interface language codes against kLocales and reads the stored locale setting, falling
 * back to "id" when it is missing or unsupported.
 */
#include "core/locale.h"

#include <algorithm>

namespace lumara {

bool is_supported_locale(std::string_view code) {
  return std::find(kLocales.begin(), kLocales.end(), code) != kLocales.end();
}

Result<std::string> current_locale(Connection& db) {
  auto stmt = db.prepare("SELECT value FROM settings WHERE key = 'locale'");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  // A missing row gives the default, but a failed statement still returns its error.
  if (!*row) return std::string("id");
  auto value = stmt->text(0);
  if (!value) return fail(value.error());
  return is_supported_locale(*value) ? *value : std::string("id");
}

}  // namespace lumara
