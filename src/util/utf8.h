// UTF-8 checks and code-point helpers shared by the subsystems.
#pragma once

#include <string_view>

namespace lumara {

bool is_valid_utf8(std::string_view text);

}  // namespace lumara
