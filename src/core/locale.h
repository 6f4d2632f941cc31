// The interface languages and the stored `locale` setting.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/db.h"

namespace lumara {

// In the order of the language picker.
inline constexpr std::array<std::string_view, 8> kLocales = {"id", "en", "ms", "tr",
                                                             "fr", "bn", "ru", "zh-Hans"};

bool is_supported_locale(std::string_view code);

// The stored `locale` setting; "id" when absent or not a supported code.
Result<std::string> current_locale(Connection& db);

}  // namespace lumara
