/*
 * Decodes and encodes UTF-8 one code point at a time. next is the only decoder: is_valid walks it
 * until a failure, and length counts its steps whatever they return. append is the encoder, and
 * is_white_space is a fixed set of code points.
 */
#include "util/utf8.h"

#include <cstdint>

namespace lumara::utf8 {

// pos must be below text.size(), because the lead byte is read before any check.
std::optional<char32_t> next(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::size_t start = pos;
  const std::uint8_t lead = byte(start);
  pos = start + 1;
  if (lead < 0x80) return lead;

  std::size_t extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // Leads C0 and C1 could only encode values below 0x80, and F5 or above only values past
  // U+10FFFF, so all of them fall to the else branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return std::nullopt;  // continuation byte, or a lead that can only start an overlong form
  }
  // Fails when fewer than extra bytes follow the lead. pos has already moved one byte on.
  if (text.size() - start <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const std::uint8_t b = byte(start + i);
    if ((b & 0xC0u) != 0x80u) return std::nullopt;
    // For E2 82 AC, c goes 0x2, then 0x82, then 0x20AC, which passes the 0x800 minimum.
    c = (c << 6) | (b & 0x3Fu);
  }
  // The minimum rejects overlong forms, such as E0 80 80, which would decode to 0.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos = start + 1 + extra;
  return c;
}

bool is_valid(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!next(text, pos)) return false;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    next(text, pos);
    ++count;
  }
  return count;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace lumara::utf8
