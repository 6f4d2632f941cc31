// Strict UTF-8 decoding and encoding, code point by code point. Text positions in the
// store are counted in code points, so the imports need exact decoding: overlong
// forms, surrogates and values above U+10FFFF are malformed.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumara::utf8 {

// Decodes the code point starting at `pos` and moves `pos` past it. On a malformed
// sequence returns nothing and moves `pos` one byte on, so a caller can copy or skip
// the stray byte and carry on.
std::optional<char32_t> next(std::string_view text, std::size_t& pos);

bool is_valid(std::string_view text);

// Appends the encoding of `c` (which must be a Unicode scalar value).
void append(std::string& out, char32_t c);

// Number of code points; each malformed byte counts as one.
std::size_t length(std::string_view text);

// Unicode White_Space.
bool is_white_space(char32_t c);

}  // namespace lumara::utf8
