/*
 * Writes compact JSON text by appending to one string. append_json_string copies runs of plain
 * bytes in a single append and escapes or replaces only the bytes between those runs. JsonText
 * keeps a stack with one flag per open container, so each value gets the comma it needs. The
 * caller must pair each begin with its end and put a key before every value inside an object; the
 * writer checks neither.
 */
#include "core/json_text.h"

#include <charconv>

namespace lumara {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not
// one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8_sequence(std::string_view s) {
  // byte(0) is in range because callers pass a non-empty view; every later index is read only
  // after cont() has checked it against the size, so a sequence cut off at the end returns 0.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char b0 = byte(0);
  // Lead bytes 0x80 to 0xC1 fall through to 0: these are continuation bytes, or 0xC0 and 0xC1,
  // which could only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b0 == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (b0 == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b0 == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

// Example: the bytes a, newline, 0xC3, A become "a\n", then U+FFFD, then A, inside quotes. The
// lone 0xC3 has no continuation byte, so only that byte is replaced and A is read afresh.
void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const auto flush = [&] { out.append(text.data() + run, i - run); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Printable ASCII, 0x7F included, stays in the pending run and is copied later by flush.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const auto n = utf8_sequence(text.substr(i)); n != 0) {
        i += n;
        continue;
      }
      flush();
      out.append(kReplacement);
      // Only the bad byte is replaced; the bytes after it are examined again, so a broken lead
      // byte costs exactly one U+FFFD.
      run = ++i;
      continue;
    }
    flush();
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
      }
    }
    run = ++i;
  }
  flush();
  out.push_back('"');
}

// After a key the comma has already been written before that key, so the value adds none. At the
// top level, where empty_ is empty, no comma is ever written.
void JsonText::next_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
  }
}

JsonText& JsonText::open(char bracket) {
  next_value();
  out_.push_back(bracket);
  empty_.push_back(true);
  return *this;
}

// close pops without calling next_value, so a closing bracket never takes a comma. The parent's
// flag was already cleared when open ran.
JsonText& JsonText::close(char bracket) {
  out_.push_back(bracket);
  empty_.pop_back();
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  next_value();
  out_.push_back('"');
  out_.append(name);
  out_.append("\":");
  after_key_ = true;
  return *this;
}

JsonText& JsonText::value(std::string_view text) {
  next_value();
  append_json_string(out_, text);
  return *this;
}

JsonText& JsonText::value(std::int64_t number) {
  next_value();
  // 24 bytes hold the longest int64, -9223372036854775808, which is 20 characters.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out_.append(digits, end);
  return *this;
}

JsonText& JsonText::boolean(bool flag) {
  next_value();
  out_.append(flag ? "true" : "false");
  return *this;
}

JsonText& JsonText::json(std::string_view text) {
  next_value();
  out_.append(text);
  return *this;
}

JsonText& JsonText::null() {
  next_value();
  out_.append("null");
  return *this;
}

}  // namespace lumara
