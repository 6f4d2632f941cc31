// Base64 (RFC 4648, with padding): how binary data travels inside JSON text.
//
// Threads: pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumara {

std::string base64_encode(std::string_view bytes);

}  // namespace lumara
